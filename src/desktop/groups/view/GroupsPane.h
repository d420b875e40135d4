#pragma once

#include <QWidget>

#include <optional>

class CGroupController;

// The side bar of a library window: a banner, which reverses the order of the groups, above their list.
class GroupsPane : public QWidget {
    Q_OBJECT
    // As wide as the names that it shows. Measuring them takes long with many groups, and layouts ask for the
    // size hint at every change: the window reads this only while the groups keep such a width.
    Q_PROPERTY(int naturalWidth READ naturalWidth)

public:
    explicit GroupsPane(CGroupController& controller);

    int naturalWidth() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    mutable std::optional<int> m_width;
};
