// The skinned message box's yes/no variant: the question before a command erases or stops the
// logger's recording. No is the answer every accidental key gives.
#include <QPushButton>
#include <QtTest>

#include "core/model/Edition.h"
#include "ui/skin/MsgBox.h"
#include "ui/skin/PopupFrameSkin.h"
#include "ui/skin/ShowMessage.h"
#include "ui/skin/SkinButton.h"

// Registers Edition with Qt's meta-type system so QTest::addColumn<Edition> and QFETCH can carry
// it through the data table.
Q_DECLARE_METATYPE(Edition)

namespace {
// Runs the box, doing `act` once it is up; the exec result.
template <typename Act>
int RunBox(CMsgBox& box, Act act) {
    // The zero-delay timer fires only after exec below has started its event loop, so act runs
    // against a box that is already shown; the box is the timer's context, so the call is dropped
    // if the box is gone first.
    QTimer::singleShot(0, &box, [&box, act] {
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        act(box);
    });
    // exec blocks until something calls done, accept or reject on the box, and its return value is
    // what each caller compares.
    return box.exec();
}
}  // namespace

class MsgBoxQuestionQtTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { LoadPopupFrameSkin("", QStringLiteral(ZORVA_SKIN_DIR), "public_config.ini"); }
    // The English row switches the edition; resetting after each test keeps the tests that follow
    // on the Chinese texts.
    void cleanup() { SetEdition(Edition::Chinese); }

    void buttonsOfBothEditions_data() {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("no");
        QTest::newRow("zh") << Edition::Chinese << QStringLiteral("是") << QStringLiteral("否");
        QTest::newRow("en") << Edition::English << QStringLiteral("Yes") << QStringLiteral("No");
    }
    void buttonsOfBothEditions() {
        QFETCH(Edition, edition);
        QFETCH(QString, yes);
        QFETCH(QString, no);
        SetEdition(edition);
        CMsgBox question(QStringLiteral("erase?"), nullptr, CMsgBox::Buttons::YesNo);
        QCOMPARE(question.Text(), QStringLiteral("erase?"));
        QCOMPARE(question.YesButton()->text(), yes);
        QCOMPARE(question.NoButton()->text(), no);
        QCOMPARE(question.YesButton()->objectName(), QStringLiteral("1106"));
        QCOMPARE(question.NoButton()->objectName(), QStringLiteral("1107"));
        QVERIFY(!question.OkButton());
        // No being the default button is what makes Enter decline, which onlyYesAccepts checks.
        QVERIFY(question.NoButton()->isDefault());
        QVERIFY(!question.YesButton()->isDefault());
        // The plain box keeps its single OK.
        CMsgBox message(QStringLiteral("done"));
        QVERIFY(message.OkButton() && message.OkButton()->isDefault());
        QVERIFY(!message.YesButton() && !message.NoButton());
    }

    // Only a deliberate Yes accepts: Enter and Space on the focused default, Esc, the frame's close
    // button and No all decline.
    void onlyYesAccepts_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("result");
        // The switch in onlyYesAccepts matches these by plain number, so their order matters: kYes
        // is 0 up to kClose at 5.
        enum { kYes, kNo, kEnter, kSpace, kEscape, kClose };
        QTest::newRow("Yes clicked") << int(kYes) << int(QDialog::Accepted);
        QTest::newRow("No clicked") << int(kNo) << int(QDialog::Rejected);
        QTest::newRow("Enter") << int(kEnter) << int(QDialog::Rejected);
        QTest::newRow("Space on the first focus") << int(kSpace) << int(QDialog::Rejected);
        QTest::newRow("Esc") << int(kEscape) << int(QDialog::Rejected);
        QTest::newRow("close button") << int(kClose) << int(QDialog::Rejected);
    }
    void onlyYesAccepts() {
        QFETCH(int, way);
        QFETCH(int, result);
        CMsgBox box(QStringLiteral("记录仪中的 20000 条记录将被清除，是否继续？"), nullptr,
                    CMsgBox::Buttons::YesNo);
        const int answered = RunBox(box, [way](CMsgBox& shown) {
            // Whatever the key does, the box must not stay up and hang the test.
            QTimer::singleShot(500, &shown, [&shown] { shown.done(-1); });
            switch (way) {
                case 0:
                    shown.YesButton()->click();
                    break;
                case 1:
                    shown.NoButton()->click();
                    break;
                case 2:
                    QTest::keyClick(&shown, Qt::Key_Return);
                    break;
                case 3:
                    // Space goes to whichever widget has focus, so the row first checks that the
                    // box opened with focus on No before pressing it.
                    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shown.NoButton()));
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
                    break;
                case 4:
                    QTest::keyClick(&shown, Qt::Key_Escape);
                    break;
                default:
                    shown.CloseButton()->click();
                    break;
            }
        });
        // If no action closed the box, the 500 ms guard ends it with -1, which equals neither
        // Accepted nor Rejected, so a key that does nothing fails here instead of hanging.
        QCOMPARE(answered, result);
    }

    void hookAnswersInsteadOfTheBox() {
        QStringList asked;
        // The hook stands in for the dialog: it records each question and answers yes only to
        // "second", so the two calls must come out false, then true.
        AskYesNoHook previous = SetAskYesNoHook([&](const QString& text) {
            asked << text;
            return text == QStringLiteral("second");
        });
        const bool first = AskYesNo(nullptr, QStringLiteral("first"));
        const bool second = AskYesNo(nullptr, QStringLiteral("second"));
        // Restoring the previous hook before the checks means a failing QVERIFY cannot leave this
        // stub installed for later tests.
        SetAskYesNoHook(previous);
        QVERIFY(!first);
        QVERIFY(second);
        QCOMPARE(asked, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }
};

QTEST_MAIN(MsgBoxQuestionQtTest)
#include "MsgBoxQuestionQtTest.moc"
