#pragma once

#include <QVariant>

#include <optional>

class FormatRule;

// The checks an edited number of a results tree passes before it becomes a
// command.
namespace ResultsEditing {

// The value as a number for an expected concentration (finite, 0 or more)
// or, when positive is set, a dilution factor (finite, above 0), at most the
// rule's largest value when it sets one. Nothing for text without a number
// ("abc", "-1", "1e999", an empty cell): such an edit is refused rather than
// written as 0.
std::optional<double> editedNumber(const QVariant &value, bool positive, const FormatRule &rule);

} // namespace ResultsEditing
