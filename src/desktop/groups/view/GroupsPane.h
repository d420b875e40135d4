#pragma once

#include <QWidget>

#include <optional>

class CGroupController;

// The side bar of a library window: a banner, which reverses the order of the groups, above their list.
class GroupsPane : public QWidget {
public:
    explicit GroupsPane(CGroupController& controller);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // Measuring every name takes long with many groups, and layouts ask often.
    mutable std::optional<int> m_width;
};
