// The password prompt's keys and the maintenance launcher's buttons per edition.
#include "platform/ui/ModalDialog.h"
#include "shell/DataVerification.h"
#include "shell/PasswordDlg.h"
#include "shell/core/GlobalVars.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(PasswordPrompt, EnterAcceptsTextAndCancelsWhenEmpty) {
    struct Case {
        QString typed;
        int key;
        QString received;
    };
    for (const Case &c : {Case{QStringLiteral("abc"), Qt::Key_Return, QStringLiteral("abc")},
                          Case{QString(), Qt::Key_Return, QString()},
                          Case{QStringLiteral("abc"), Qt::Key_Escape, QString()}}) {
        ScopedDialogAnswerer answer(QStringLiteral("TPasswordDlgForm"), [&c](QDialog &d) {
            auto &p = static_cast<TPasswordDlgForm &>(d);
            p.show();
            p.edtPassword->setFocus();
            p.edtPassword->setText(c.typed);
            QTest::keyClick(&p, Qt::Key(c.key));
            return p.result();
        });
        QString text = QStringLiteral("stale");
        AskPassword(text);
        EXPECT_EQ(text, c.received) << c.typed.toStdString() << " " << c.key;
    }
}

TEST(MaintenanceLauncher, ButtonsOfTheEditionAndTheBalanceUpdateItOpens) {
    const QString saved = CurrentProgCode;
    CurrentProgCode = QStringLiteral("MOLVOI");
    TDataVerificationForm f;
    EXPECT_FALSE(f.IVLayoutGroup->isHidden());
    EXPECT_TRUE(f.RELayoutGroup->isHidden());
    EXPECT_TRUE(f.SPLayoutGroup->isHidden());
    QStringList opened;
    OpenBalanceUpdateHandler = [&opened](const QString &package, QWidget *, int formNo) {
        opened << package + QString::number(formNo);
    };
    f.btnAcData->click();
    f.btnIvData->click();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("AC513"), QStringLiteral("IV513")}));
    OpenBalanceUpdateHandler = nullptr;
    CurrentProgCode = saved;
}
