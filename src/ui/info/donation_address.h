#pragma once
// The donation page's address: the payment service's donation form, reached over https, with the
// recipient account, what the payment is for and the amount of the chosen list entry.

#include <QString>

#include "ui/lang/language.h"

namespace gr {

// The number of entries in each amount list.
constexpr int kDonationAmountCount = 7;

// The amount value an entry sends ("%2e" stands for the decimal point), for the list of the language
// (US dollars in English, euros in French); -1, or any index outside the list, is no selection,
// which sends the language's default amount.
QString donationAmountValue(Language language, int entry);

// Where the donation goes. Both are settings ("DonationServiceHost", "DonationRecipient" in the
// program's settings file); the recipient has no default, so a copy that nobody has set up says so
// instead of sending money nowhere.
struct DonationAccount {
    QString serviceHost;
    QString recipient;  // the recipient account's e-mail address, as typed
};
DonationAccount donationAccount();
// The settings file the two settings are read from (for the message that asks for them).
QString donationSettingsFile();

// The full address, its query in the service's order: cmd, business (the recipient, percent-encoded),
// item_name, amount, then the currency and page options of the language.
QString donationAddress(Language language, int entry, const DonationAccount& account);

}  // namespace gr
