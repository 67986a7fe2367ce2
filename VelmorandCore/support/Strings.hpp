#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace VelmorandCore {

// One entry of the core library's strings table. The English text is the key; in a key
// "%lld" stands for an inserted whole number, "%@" for an inserted text and "%%" for a
// percent sign.
struct StringsEntry {
    std::string_view key;
    std::string_view note;  // for translators
};

// Every user-facing text of the core library, with its note.
std::span<const StringsEntry> stringsTable();

// The key's text in the current locale. Only English exists so far, which is the key
// itself; a key missing from the table also comes back unchanged.
std::string_view localized(std::string_view key);

// A value for one placeholder: a whole number or a text.
using StringArgument = std::variant<long long, std::string_view>;

// The localized text with its placeholders replaced left to right by the arguments, each
// written in its own kind. Inserted text is never scanned again, so a name that contains
// "%@" stays as it is; a placeholder without an argument is left as it stands.
std::string localizedFormat(std::string_view key, std::initializer_list<StringArgument> arguments);

}  // namespace VelmorandCore
