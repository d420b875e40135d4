#pragma once

#include <QWidget>

class CGroupController;

// The side bar of a library window: a banner, which reverses the order of the groups, above their list.
class GroupsPane : public QWidget {
public:
    explicit GroupsPane(CGroupController& controller);

    QSize sizeHint() const override;
};
