/*
 * Builds the web address of the donation page for a language, a chosen amount and an account. The
 * account is read from the program's settings by donationAccount and handed back by the caller to
 * donationAddress, which takes the amount from donationAmountValue. The language decides the
 * amount list, the currency and the page's texts together, so these must change together. No state
 * is kept between calls.
 */
#include "ui/info/donation_address.h"

#include <QSettings>
#include <QUrl>
#include <array>

namespace gr {
namespace {

// Values go into the address as they stand, so they must be written already percent-encoded. The
// position is the list entry: entry 1 is 2.00 here and 1.50 in the euro list.
constexpr std::array<const char*, kDonationAmountCount> kDollarValues = {
    "1%2e50", "2%2e00", "3%2e00", "5%2e00", "7%2e00", "10%2e00", "15%2e00"};
constexpr std::array<const char*, kDonationAmountCount> kEuroValues = {
    "1%2e00", "1%2e50", "2%2e00", "3%2e00", "5%2e00", "10%2e00", "15%2e00"};
// With nothing selected: the entry the window selects when it is created.
constexpr const char* kDollarDefault = "2%2e00";
// Both defaults equal entry 1 of their own list.
constexpr const char* kEuroDefault = "1%2e50";

constexpr const char* kDefaultServiceHost = "www.paypal.com";

QSettings programSettings() {
    return QSettings(QStringLiteral("Graphitorium"), QStringLiteral("Graphitorium"));
}

}  // namespace

QString donationAmountValue(Language language, int entry) {
    const bool french = language == Language::French;
    // Tested before the cast to an unsigned index, where -1 would become a huge number.
    if (entry < 0 || entry >= kDonationAmountCount)
        return QString::fromLatin1(french ? kEuroDefault : kDollarDefault);
    const auto& values = french ? kEuroValues : kDollarValues;
    return QString::fromLatin1(values[static_cast<std::size_t>(entry)]);
}

DonationAccount donationAccount() {
    // Read, never written: the program stores no settings of its own.
    const QSettings settings = programSettings();
    // The default host applies only when the key is absent. A missing recipient comes back as an
    // empty string, which a caller can test for.
    return {settings.value(QStringLiteral("DonationServiceHost"), QString::fromLatin1(kDefaultServiceHost))
                .toString()
                .trimmed(),
            settings.value(QStringLiteral("DonationRecipient")).toString().trimmed()};
}

QString donationSettingsFile() {
    return programSettings().fileName();
}

QString donationAddress(Language language, int entry, const DonationAccount& account) {
    const bool french = language == Language::French;
    QString address = QStringLiteral("https://") + account.serviceHost + QStringLiteral("/cgi-bin/webscr?");
    address += QStringLiteral("cmd=_donations");
    // Every character but the unreserved ones is encoded, so no account name can add or end a field.
    address += QStringLiteral("&business=") + QString::fromLatin1(QUrl::toPercentEncoding(account.recipient));
    // Already encoded, like the amounts; the accented letter is in UTF-8 to match the charset
    // field below.
    address +=
        QStringLiteral("&item_name=") + (french ? QStringLiteral("Offrez%2dmoi%20un%20petit%20caf%c3%a9")
                                                : QStringLiteral("Offer%20me%20a%20coffee"));
    address += QStringLiteral("&amount=") + donationAmountValue(language, entry);
    address += french ? QStringLiteral(
                            "&no_shipping=1&no_note=1&tax=0&currency_code=EUR&lc=FR"
                            "&bn=PP%2dDonationsBF&charset=UTF%2d8")
                      : QStringLiteral(
                            "&no_shipping=1&no_note=1&tax=0&currency_code=USD&lc=US"
                            "&bn=PP%2dDonationsBF&charset=UTF%2d8");
    return address;
}

}  // namespace gr
