#pragma once
// IsNumber: whether a field's text is a number the windows' digit fields accept.

#include <QString>
#include <algorithm>

namespace gr {

// True when every character of the text is a digit 0..9; the empty text counts as a number.
inline bool IsNumber(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

}  // namespace gr
