// The pixel limit from the settings: a positive number raises (or lowers) it, anything else leaves
// the default, and an opened picture over it is refused with the limit named.

#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include "engine/codecs/picture_file.h"
#include "ui/app/picture_limit_setting.h"

namespace gr {

// Stores a value under kMaxPicturePixelsKey, calls applyPictureLimitSetting and checks the result,
// first through maxPicturePixels and then through the error decodeBmp throws. Both the stored key
// and the limit in force outlive a test, so cleanup resets the two after each data row.
class PictureLimitSettingTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() {
        QSettings(QStringLiteral("Graphitorium"), QStringLiteral("Graphitorium"))
            .remove(kMaxPicturePixelsKey);
        // Removing the key does not undo a limit already applied. The zero row follows one that
        // ends at kLargestMaxPicturePixels, yet expects the default.
        setMaxPicturePixels(kDefaultMaxPicturePixels);
    }

    void theSettingSetsTheLimit_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qlonglong>("limit");
        QTest::newRow("absent") << QVariant() << qlonglong{kDefaultMaxPicturePixels};
        QTest::newRow("raised") << QVariant(QStringLiteral("250000000")) << qlonglong{250000000};
        QTest::newRow("lowered") << QVariant(qlonglong{5000}) << qlonglong{5000};
        // The value does not fit in 32 bits, but it must be capped, not rejected as unreadable
        // like "lots".
        QTest::newRow("beyond the largest")
            << QVariant(QStringLiteral("99999999999")) << qlonglong{kLargestMaxPicturePixels};
        QTest::newRow("zero") << QVariant(0) << qlonglong{kDefaultMaxPicturePixels};
        QTest::newRow("negative") << QVariant(-7) << qlonglong{kDefaultMaxPicturePixels};
        QTest::newRow("not a number")
            << QVariant(QStringLiteral("lots")) << qlonglong{kDefaultMaxPicturePixels};
    }
    void theSettingSetsTheLimit() {
        QFETCH(QVariant, stored);
        QFETCH(qlonglong, limit);
        QSettings settings(QStringLiteral("Graphitorium"), QStringLiteral("Graphitorium"));
        // An invalid QVariant marks the absent row, where nothing is written and the key stays
        // missing.
        if (stored.isValid()) settings.setValue(kMaxPicturePixelsKey, stored);
        settings.sync();
        applyPictureLimitSetting();
        QCOMPARE(qlonglong{maxPicturePixels()}, limit);
    }

    void aPictureOverTheLimitIsRefused() {
        QSettings settings(QStringLiteral("Graphitorium"), QStringLiteral("Graphitorium"));
        settings.setValue(kMaxPicturePixelsKey, 99);
        settings.sync();
        applyPictureLimitSetting();
        // 10 x 10 is 100 pixels, just one over the limit of 99. Encoding stays outside the try, so
        // only decoding can satisfy the catch.
        const std::vector<unsigned char> bmp = encodeBmp(Bitmap(10, 10));
        try {
            decodeBmp(bmp, "ten.bmp");
            QFAIL("no error");
        } catch (const PictureTooLargeError& error) {
            QVERIFY(QString::fromStdString(error.what()).contains(QStringLiteral("limit of 99 pixels")));
        }
    }
};

}  // namespace gr

QTEST_MAIN(gr::PictureLimitSettingTest)
#include "picture_limit_setting_test.moc"
