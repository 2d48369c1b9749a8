// The about and donation windows: the donation address for every kind of choice, the recipient and
// host settings, the banner's timer, folding the notice, what the links open, the donation window's
// language and selections, and that neither window opens while a drawing runs.

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "support/ui_fixture.h"
#include "ui/app/app_context.h"
#include "ui/info/about_window.h"
#include "ui/info/donation_address.h"
#include "ui/info/donation_window.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/session/drawing_session.h"
#include "ui/widgets/interface_pictures.h"

using namespace gr;

namespace {

// Stands in for the browser: every https address the program asks the desktop to open.
class OpenedAddresses : public QObject {
    Q_OBJECT
  public:
    // In the order of the clicks; init() empties the list, so a test sees just its own addresses.
    QStringList addresses;
    // The desktop service calls this by its name "open" through the meta-object system, so it must
    // stay invokable and keep a single QUrl parameter. toEncoded() yields plain ASCII, so the
    // Latin-1 conversion loses nothing.
    Q_INVOKABLE void open(const QUrl& url) { addresses << QString::fromLatin1(url.toEncoded()); }
};

// What follows the amount in an English address. It differs from the French one in the currency
// and the lc field.
const QString kEnglishTail = QStringLiteral(
    "&no_shipping=1&no_note=1&tax=0&currency_code=USD&lc=US&bn=PP%2dDonationsBF&charset=UTF%2d8");
const QString kFrenchTail = QStringLiteral(
    "&no_shipping=1&no_note=1&tax=0&currency_code=EUR&lc=FR&bn=PP%2dDonationsBF&charset=UTF%2d8");

QString expectedAddress(const QString& host, const QString& business, bool french, const QString& amount) {
    return QStringLiteral("https://") + host + QStringLiteral("/cgi-bin/webscr?cmd=_donations&business=") +
           business + QStringLiteral("&item_name=") +
           (french ? QStringLiteral("Offrez%2dmoi%20un%20petit%20caf%c3%a9")
                   : QStringLiteral("Offer%20me%20a%20coffee")) +
           QStringLiteral("&amount=") + amount + (french ? kFrenchTail : kEnglishTail);
}

}  // namespace

// Qt Test runs init() before and cleanup() after every test function, and again for each data row,
// so a test gets freshly created windows and the default recipient and host. QObject has to stay
// the first base class, as moc requires.
class InfoWindowsTest : public QObject, public test::UiFixture {
    Q_OBJECT

  private:
    // Deletes the folder when the test object goes, so the redirected settings last for the whole
    // run.
    QTemporaryDir settingsDir_;
    // The desktop service keeps a bare pointer to this object while it is registered, so it lives
    // as long as the test object and is unregistered in cleanupTestCase().
    OpenedAddresses opened_;

    // Looked up at each call instead of being kept in a member, because init() and cleanup()
    // create and destroy the windows around every test.
    TForm3* form3() { return appContext().form3; }
    TForm8* form8() { return appContext().form8; }

    // A null QVariant removes the key, which is how a test says "never set". That is a different
    // case from a key stored with an empty value.
    void setSetting(const char* key, const QVariant& value) {
        QSettings stored(QStringLiteral("Graphitorium"), QStringLiteral("Graphitorium"));
        if (value.isNull())
            stored.remove(QString::fromLatin1(key));
        else
            stored.setValue(QString::fromLatin1(key), value);
        stored.sync();
    }

    // Null when no message is open. The box is searched for below the donation window, so this may
    // be called only while that window exists.
    QMessageBox* donationMessage() {
        return form8()->findChild<QMessageBox*>(QStringLiteral("DonationMessage"));
    }

  private slots:
    void initTestCase() {
        // The settings the tests write go to a folder of their own, never to the user's.
        QVERIFY(settingsDir_.isValid());
        // Takes effect only for QSettings objects made afterwards, so it has to come before the
        // first setSetting(), which is in init(). If the check above fails, Qt Test runs none of
        // the test functions and nothing is written.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    // The settings are in place before the windows are created, so the windows cannot start with
    // values left by the previous test.
    void init() {
        setSetting("DonationRecipient", QStringLiteral("coffee@example.org"));
        setSetting("DonationServiceHost", QVariant());
        opened_.addresses.clear();
        // Every test starts with the stand-in browser, whatever the one before it did.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened_, "open");
        createWindows();
    }

    // Also runs after a failed check, which leaves the test function at once. A message may then
    // still be open and the job still marked busy, so both are undone here, before the windows
    // they belong with are destroyed.
    void cleanup() {
        if (QMessageBox* box = donationMessage()) box->close();
        session->job().setBusy(false);
        destroyWindows();
    }

    // The column entry is a row number of the list, from 0 to 6; -1 means no selection. The
    // amounts and recipients are written in the encoded form the address must contain.
    void donationAddressFollowsTheTable_data() {
        QTest::addColumn<bool>("french");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("business");
        const QString plain = QStringLiteral("coffee@example.org");
        const QString encoded = QStringLiteral("coffee%40example.org");
        QTest::newRow("English, nothing selected") << false << -1 << plain << "2%2e00" << encoded;
        QTest::newRow("English, first") << false << 0 << plain << "1%2e50" << encoded;
        QTest::newRow("English, the whole pot") << false << 5 << plain << "10%2e00" << encoded;
        QTest::newRow("English, last") << false << 6 << plain << "15%2e00" << encoded;
        // One past the last row, 6. It falls back to the same amount as no selection, 2.00, which
        // is also the amount of row 1.
        QTest::newRow("English, past the list") << false << 7 << plain << "2%2e00" << encoded;
        // The French fallback is 1.50, again the amount of row 1, so the two languages share the
        // rule but not the sum.
        QTest::newRow("French, nothing selected") << true << -1 << plain << "1%2e50" << encoded;
        QTest::newRow("French, first") << true << 0 << plain << "1%2e00" << encoded;
        QTest::newRow("French, 3 euros") << true << 3 << plain << "3%2e00" << encoded;
        QTest::newRow("French, last") << true << 6 << plain << "15%2e00" << encoded;
        // A recipient that tries to add a field of its own stays one encoded value.
        QTest::newRow("recipient with & and =") << false << 1 << "a&amount=999@x.org"
                                                << "2%2e00"
                                                << "a%26amount%3D999%40x.org";
        // Each accented letter becomes its two UTF-8 bytes, and a blank becomes %20, not a plus
        // sign. The recipient's escapes use capital digits (%C3%A9) while the fixed item name has
        // small ones (%c3%a9); the comparison is exact, so the case counts.
        QTest::newRow("recipient with blanks and accents")
            << true << 1 << QStringLiteral("café au lait@x.fr") << "1%2e50"
            << "caf%C3%A9%20au%20lait%40x.fr";
    }
    // Calls the address function directly, with the host given in the account, so neither the
    // windows nor the stored settings play a part. Every character is compared, including the
    // order of the fields.
    void donationAddressFollowsTheTable() {
        QFETCH(bool, french);
        QFETCH(int, entry);
        QFETCH(QString, recipient);
        QFETCH(QString, amount);
        QFETCH(QString, business);
        const DonationAccount account{QStringLiteral("www.paypal.com"), recipient};
        QCOMPARE(donationAddress(french ? Language::French : Language::English, entry, account),
                 expectedAddress(QStringLiteral("www.paypal.com"), business, french, amount));
    }

    // What the Donate button hands to the desktop, in both languages, untouched selection and chosen
    // entry, with the host from the settings.
    void donateButtonOpensTheAddressOfTheVisibleList() {
        form1->Image20Click();
        QVERIFY(form8()->isVisible());
        QCOMPARE(form8()->shownLanguage(), Language::English);
        // The list has not been touched, so its starting row 1 applies and the amount is 2.00.
        QTest::mouseClick(form8()->Image1, Qt::LeftButton);
        form8()->ListBox2->setCurrentRow(5);  // "$10 - the whole pot"
        QTest::mouseClick(form8()->Image1, Qt::LeftButton);
        QVERIFY(form8()->isVisible());  // the window stays open
        form8()->close();

        // Changed while the windows already exist, so the new host must be read at a later opening
        // or click, not once at creation.
        setSetting("DonationServiceHost", QStringLiteral("pay.example.net"));
        switchLanguage(Language::French);
        form1->Image20Click();
        QCOMPARE(form8()->shownLanguage(), Language::French);
        // The choice of row 5 was made in the English list. The French list still stands at its
        // row 1, so the amount is 1.50.
        QTest::mouseClick(form8()->Image2, Qt::LeftButton);

        // The desktop receives the address in its normal form: an encoded unreserved character such as
        // "%2e" arrives as the character itself, which names the same resource.
        const auto normal = [](const QString& address) {
            // For example "10%2e00" becomes "10.00", and the small digits of "%c3%a9" become
            // "%C3%A9". The expected addresses go through the same conversion as the opened ones,
            // so that only real differences count.
            return QString::fromLatin1(QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode).toEncoded());
        };
        const QString business = QStringLiteral("coffee%40example.org");
        // One address per click, in click order: English untouched, English row 5, French
        // untouched with the other host.
        QCOMPARE(opened_.addresses,
                 (QStringList{
                     normal(expectedAddress(QStringLiteral("www.paypal.com"), business, false, "2%2e00")),
                     normal(expectedAddress(QStringLiteral("www.paypal.com"), business, false, "10%2e00")),
                     normal(expectedAddress(QStringLiteral("pay.example.net"), business, true, "1%2e50"))}));
        // Both sides of the comparison above passed through QUrl. These two checks spell out the
        // final text, so that a change made by QUrl to both sides alike would still show.
        QVERIFY(opened_.addresses[1].contains(QStringLiteral("&amount=10.00&")));
        QVERIFY(
            opened_.addresses[2].contains(QStringLiteral("&item_name=Offrez-moi%20un%20petit%20caf%C3%A9&")));
        QVERIFY(!donationMessage());
    }

    // The column named holds the settings key that the message must mention, so the user learns
    // which setting to correct.
    void donateWithoutRecipientOrWithABadHostSaysSo_data() {
        QTest::addColumn<QVariant>("recipient");
        QTest::addColumn<QVariant>("host");
        QTest::addColumn<QString>("named");
        QTest::newRow("recipient never set") << QVariant() << QVariant() << "DonationRecipient";
        QTest::newRow("recipient blank")
            << QVariant(QStringLiteral("   ")) << QVariant() << "DonationRecipient";
        // Put in front of the fixed path, this host would turn "/cgi-bin/webscr" into part of its
        // own query, after "?x=". It must be refused as a whole, not shortened to the part before
        // the slash.
        QTest::newRow("host with a path")
            << QVariant(QStringLiteral("me@x.org")) << QVariant(QStringLiteral("evil.example/steal?x="))
            << "DonationServiceHost";
        // Relies on a QVariant that holds a null string not being null itself: setSetting() then
        // stores an empty value. Were the key removed instead, the default host would apply and no
        // message would come.
        QTest::newRow("host empty") << QVariant(QStringLiteral("me@x.org")) << QVariant(QString())
                                    << "DonationServiceHost";
    }
    void donateWithoutRecipientOrWithABadHostSaysSo() {
        QFETCH(QVariant, recipient);
        QFETCH(QVariant, host);
        QFETCH(QString, named);
        // Overrides what init() stored, after the windows have been created.
        setSetting("DonationRecipient", recipient);
        setSetting("DonationServiceHost", host);
        for (const Language language : {Language::English, Language::French}) {
            switchLanguage(language);
            form1->Image20Click();
            QTest::mouseClick(language == Language::English ? form8()->Image1 : form8()->Image2,
                              Qt::LeftButton);
            // The click has returned while the message is still open, so the message must not be
            // shown with a blocking exec(); the test would hang in the click otherwise.
            QMessageBox* box = donationMessage();
            QVERIFY(box);
            QVERIFY2(box->text().contains(named), qPrintable(box->text()));
            // In the window's language.
            QCOMPARE(box->text().contains(QStringLiteral("paramètre")), language == Language::French);
            box->close();
            // The closed box may be deleted only once the event loop runs. Without the wait, the
            // French round could find the English box again.
            QTRY_VERIFY(!donationMessage());
            QVERIFY(form8()->isVisible());
            form8()->close();
        }
        QVERIFY(opened_.addresses.isEmpty());
    }

    void donationWindowKeepsItsSelectionsAndTakesItsLanguageFromItsCaption() {
        // Row 1 is the starting choice of both lists, $2.00 in English. This is what an untouched
        // window donates.
        QCOMPARE(form8()->ListBox2->currentRow(), 1);
        QCOMPARE(form8()->ListBox1->currentRow(), 1);
        QCOMPARE(form8()->ListBox2->item(1)->text(), QStringLiteral("$2.00 - a nice coffee with a cookie"));
        QCOMPARE(form8()->ListBox1->item(6)->text(),
                 QStringLiteral("15 € - attention à l'overdose de caféine !"));
        form1->Image20Click();
        // Set before the three openings below, to be checked after them: closing, reopening and
        // switching the language must not reset it.
        form8()->ListBox2->setCurrentRow(4);
        QTest::mouseClick(form8()->Button1, Qt::LeftButton);
        QVERIFY(!form8()->isVisible());

        struct Case {
            Language language;
            QString title;  // set after the switch: only the caption decides
            bool english;
        };
        // The caption is compared exactly. In the third case the language is English, yet a single
        // extra blank is enough to bring up the French side.
        const Case cases[] = {
            {Language::French, QString(), false},
            {Language::English, QString(), true},
            {Language::English, QStringLiteral("How about a nice cup of coffee... "),
             false},  // one blank more
        };
        for (const Case& c : cases) {
            switchLanguage(c.language);
            if (!c.title.isEmpty()) form8()->setWindowTitle(c.title);
            form1->Image20Click();
            // Each language has its own text, button picture and list; exactly one of the two sets
            // may be visible.
            QCOMPARE(form8()->Memo1->isVisible(), c.english);
            QCOMPARE(form8()->Image1->isVisible(), c.english);
            QCOMPARE(form8()->ListBox2->isVisible(), c.english);
            QCOMPARE(form8()->Memo2->isVisible(), !c.english);
            QCOMPARE(form8()->Image2->isVisible(), !c.english);
            QCOMPARE(form8()->ListBox1->isVisible(), !c.english);
            form8()->close();
        }
        QCOMPARE(form8()->ListBox2->currentRow(), 4);
        QCOMPARE(form8()->ListBox1->currentRow(), 1);
        QVERIFY(form8()->Memo1->isReadOnly() && form8()->Memo2->isReadOnly());
    }

    void bannerTimerSteps() {
        TForm3* f3 = form3();
        // An interval of 0 stands for a stopped timer throughout this test.
        QCOMPARE(f3->Timer1->interval(), 0);  // stopped until the about command
        form1->About2Click();
        QVERIFY(f3->isVisible());
        QCOMPARE(f3->Timer1->interval(), 200);
        QCOMPARE(f3->Image1->x(), 0);

        // The tick is called by hand and no event loop runs between these checks, so the live
        // timer cannot add steps of its own and the positions are exact.
        f3->Timer1Timer();
        QCOMPARE(f3->Image1->x(), -1);
        QCOMPARE(f3->Timer1->interval(), 10);
        f3->Timer1Timer();
        QCOMPARE(f3->Image1->x(), -2);

        // -999 is still "further right": one more pixel, to -1000.
        f3->Image1->move(-999, 0);
        f3->Timer1Timer();
        QCOMPARE(f3->Image1->x(), -1000);
        QCOMPARE(f3->Timer1->interval(), 10);
        // At -1000: a second's rest, and the banner back at the start.
        f3->Timer1Timer();
        QCOMPARE(f3->Timer1->interval(), 1000);
        // Polled, so the banner may return through the event loop. The rest of 1000 ms leaves time
        // to see it at 0 before the next tick moves it on.
        QTRY_COMPARE(f3->Image1->x(), 0);
        f3->Timer1Timer();
        QCOMPARE(f3->Timer1->interval(), 10);
        QCOMPARE(f3->Image1->x(), -1);

        // The timer really drives it.
        QTRY_VERIFY(f3->Image1->x() < -3);

        // Closing stops the timer; opening again does not put the banner back.
        f3->close();
        QCOMPARE(f3->Timer1->interval(), 0);
        const int left = f3->Image1->x();
        form1->About2Click();
        // The first tick after reopening is again 200 ms away, so the position can be compared
        // before the banner moves.
        QCOMPARE(f3->Image1->x(), left);
        QCOMPARE(f3->Timer1->interval(), 200);
        // Escape hides the window without a close event: the banner stops too.
        QTest::keyClick(f3, Qt::Key_Escape);
        QVERIFY(!f3->isVisible());
        QCOMPARE(f3->Timer1->interval(), 0);
        // A tick of a hidden window stops the timer.
        f3->Timer1->setInterval(10);
        f3->Timer1Timer();
        QCOMPARE(f3->Timer1->interval(), 0);
    }

    // The banner's notice is written in the interface language over a picture that carries none.
    void bannerNoticeFollowsTheLanguage() {
        // Covers x from 250 to 984 and y from 20 to 49 of the banner.
        const QRect strip(250, 20, 735, 30);  // between the two logos
        const auto notice = [&] {
            // grab() paints the label into a pixmap without the window having to be open.
            // Converting to the same format as the bare picture keeps the comparison to the
            // pixels.
            return form3()->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(strip);
        };
        const QImage bare =
            interfaceImage(QStringLiteral("banner.png")).convertToFormat(QImage::Format_RGB32).copy(strip);
        QImage white(bare.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        // The ground for the checks below: the strip of the stored picture is purely white, so
        // anything else found there was painted by the label.
        QCOMPARE(bare, white);
        switchLanguage(Language::French);
        const QImage french = notice();
        switchLanguage(Language::English);
        const QImage english = notice();
        QVERIFY(english != white && french != white);
        QVERIFY(english != french);
        QCOMPARE(form3()->Image1->width(), 1225);
    }

    void headingFoldsAndUnfoldsTheNotice() {
        for (const Language language : {Language::English, Language::French}) {
            switchLanguage(language);
            TForm3* f3 = form3();
            form1->About2Click();
            TClickLabel* heading = language == Language::English ? f3->Label2 : f3->Label3;
            QVERIFY(heading->isVisible());
            // The unfolded height, which is what each round must start from.
            const int first = f3->height();
            QTest::mouseClick(heading, Qt::LeftButton);
            QCOMPARE(f3->height(), TForm3::kCollapsedHeight);
            // The heading stays reachable once folded.
            QVERIFY(heading->geometry().bottom() < f3->height());
            QTest::mouseClick(heading, Qt::LeftButton);
            QCOMPARE(f3->height(), first);
            // The height persists between openings.
            QTest::mouseClick(heading, Qt::LeftButton);
            f3->close();
            form1->About2Click();
            QCOMPARE(f3->height(), TForm3::kCollapsedHeight);
            // Unfolds again for the next round. As the height persists, the French round would
            // otherwise take the folded height as its first, and its first click would unfold
            // instead of fold.
            QTest::mouseClick(heading, Qt::LeftButton);
            f3->close();
        }
    }

    void linksOpenTheProductPageAndCloseTheWindow() {
        setSetting("ProductWebAddress", QStringLiteral("https://draw.example.com/home"));
        for (const bool banner : {true, false}) {
            form1->About2Click();
            QWidget* link = banner ? static_cast<QWidget*>(form3()->Image1) : form3()->Label1;
            QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
            QVERIFY(!form3()->isVisible());
            QCOMPARE(form3()->Timer1->interval(), 0);
        }
        // One entry for the banner and one for the label, both the stored address unchanged.
        QCOMPARE(opened_.addresses,
                 (QStringList{"https://draw.example.com/home", "https://draw.example.com/home"}));
        // init() resets just the two donation settings, so the product address is removed here.
        setSetting("ProductWebAddress", QVariant());
    }

    // With nothing to open a web page (no browser installed), both links and the Donate button say so
    // in the window's language, naming the address, and the window stays open.
    void withoutABrowserTheLinksSaySo() {
        // The offscreen desktop opens no address: the stand-in browser's absence is all there is.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("needs the offscreen platform");
        // Undoes what init() registered; the next init() registers it again for the following
        // test.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        const QString home = QStringLiteral("https://draw.example.com/home");
        setSetting("ProductWebAddress", home);
        for (const Language language : {Language::English, Language::French}) {
            switchLanguage(language);
            const QString noBrowser = language == Language::English ? QStringLiteral("No web browser")
                                                                    : QStringLiteral("Aucun navigateur");
            for (const bool banner : {true, false}) {
                form1->About2Click();
                QWidget* link = banner ? static_cast<QWidget*>(form3()->Image1) : form3()->Label1;
                QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
                auto* box = form3()->findChild<QMessageBox*>(QStringLiteral("BrowserMessage"));
                QVERIFY(box);
                QVERIFY2(box->text().startsWith(noBrowser) && box->text().contains(home),
                         qPrintable(box->text()));
                // Unlike a link that opens, a failed one leaves the window up, so the address in
                // the message can still be used.
                QVERIFY(form3()->isVisible());
                box->close();
                // The box must be gone before the second link is tried, or the lookup could return
                // the first one.
                QTRY_VERIFY(!form3()->findChild<QMessageBox*>(QStringLiteral("BrowserMessage")));
                form3()->close();
            }
            form1->Image20Click();
            QTest::mouseClick(language == Language::English ? form8()->Image1 : form8()->Image2,
                              Qt::LeftButton);
            QMessageBox* box = donationMessage();
            QVERIFY(box);
            QVERIFY2(
                box->text().startsWith(noBrowser) && box->text().contains(QStringLiteral("/cgi-bin/webscr?")),
                qPrintable(box->text()));
            box->close();
            QTRY_VERIFY(!donationMessage());
            QVERIFY(form8()->isVisible());
            form8()->close();
        }
        setSetting("ProductWebAddress", QVariant());
    }

    // F1, the Help menu's item, both tool buttons and the commands themselves: nothing opens while a
    // drawing runs, and everything does once it is over.
    void nothingOpensWhileBusy() {
        // Mixes the slots called directly with real events on the menu item and the buttons, so a
        // guard that merely disables the controls would not be enough to pass.
        const auto openAll = [this] {
            form1->About2->trigger();
            form1->About2Click();
            QTest::mouseClick(form1->Image13, Qt::LeftButton);
            QTest::mouseClick(form1->Image20, Qt::LeftButton);
            form1->Image20Click();
        };
        form1->show();
        // The clicks and the F1 key are sent to this window, so it has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(form1));
        // Just sets the flag; no drawing is started, so the busy state lasts until it is cleared
        // below.
        session->job().setBusy(true);
        openAll();
        QTest::keyClick(form1, Qt::Key_F1);
        QVERIFY(!form3()->isVisible());
        QVERIFY(!form8()->isVisible());
        // The banner's timer is started by the about command, so it shows whether a refused
        // command still did part of its work.
        QCOMPARE(form3()->Timer1->interval(), 0);

        session->job().setBusy(false);
        QTest::keyClick(form1, Qt::Key_F1);
        QVERIFY(form3()->isVisible());
        // Each window is closed before the next way in is tried, so that the following check
        // proves a new opening.
        form3()->close();
        QTest::mouseClick(form1->Image13, Qt::LeftButton);
        QVERIFY(form3()->isVisible());
        form3()->close();
        QTest::mouseClick(form1->Image20, Qt::LeftButton);
        QVERIFY(form8()->isVisible());
        QVERIFY(form8()->isModal() && form3()->isModal());
        form8()->close();
    }
};

// Supplies main() with an application object. The moc output is included after it because the
// Q_OBJECT classes are declared in this source file and not in a header.
QTEST_MAIN(InfoWindowsTest)
#include "info_windows_test.moc"
