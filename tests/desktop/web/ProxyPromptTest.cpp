/*
 * Checks that a proxy's credentials are asked for in a dialog once the web feature is initialized,
 * and no longer after it is told to quit. Each answer is scripted before the call that opens the
 * dialog, since that call does not return until the dialog has closed.
 */
#include "desktop/web/ProxyLoginDialog.h"
#include "desktop/web/WebServicesFeature.h"
#include "support/NextDialog.h"
#include "web/SitePrefs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <gmock/gmock.h>

namespace {

// Answers the dialog that is about to open, as the user would.
void AnswerDialog(bool confirm, const QString& user, const QString& password, QStringList* shown = nullptr)
{
    // Captures by value, as the handler runs after AnswerDialog has returned; the list that shown
    // points to must live until then.
    OnNextDialog([=](QDialog& dialog) {
        if (shown)
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                *shown << label->text();
        const QList<QLineEdit*> fields = dialog.findChildren<QLineEdit*>();
        ASSERT_EQ(fields.size(), 2);
        fields[0]->setText(user);
        fields[1]->setText(password);
        confirm ? dialog.accept() : dialog.reject();
    });
}

TEST(ProxyPromptTest, TheApplicationAsksForAProxysCredentialsInAWindow)
{
    WebServicesFeature feature;
    feature.initialize();
    QStringList shown;
    AnswerDialog(true, "proxy user", "proxy password", &shown);
    std::string user = "earlier", password;
    bool remember = false;
    EXPECT_TRUE(GetAuthorization("", "proxy.example.test", 8080, user, password, remember));
    EXPECT_EQ(user, "proxy user");
    EXPECT_EQ(password, "proxy password");
    EXPECT_TRUE(remember);
    EXPECT_TRUE(shown.contains("proxy.example.test"));
    EXPECT_THAT(shown.join(' ').toStdString(), testing::HasSubstr("proxy server"));

    AnswerDialog(false, "someone", "else");
    user = "kept";
    remember = false;
    EXPECT_FALSE(GetAuthorization("", "proxy.example.test", 8080, user, password, remember));
    // The fields were filled in before the dialog was cancelled, yet the caller's user name stays
    // as it was.
    EXPECT_EQ(user, "kept");
    EXPECT_FALSE(remember);

    feature.willQuit();
    // No answer is scripted here: the call gives up without a dialog.
    EXPECT_FALSE(GetAuthorization("", "proxy.example.test", 8080, user, password, remember));
}

} // namespace
