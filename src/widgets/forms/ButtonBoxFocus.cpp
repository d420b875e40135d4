#include "widgets/forms/ButtonBoxFocus.h"

#include <QDialogButtonBox>

void LetTabReachEveryButton(QDialogButtonBox& box)
{
    box.setFocusProxy(nullptr);
}
