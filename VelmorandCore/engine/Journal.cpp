#include "VelmorandCore/engine/Journal.hpp"

namespace VelmorandCore::Journal {

std::string rotatedName(std::string_view name) {
    constexpr std::string_view extension = "jsonl";
    if (name.ends_with(extension)) {
        return std::string(name.substr(0, name.size() - extension.size())) + "1.jsonl";
    }
    return std::string(name) + ".1";
}

namespace {

// Whether the line can be one JSON object: "{" first and "}" last, JSON's blanks aside. A cut-off
// or garbled line is passed over without being parsed.
bool mayBeObject(std::string_view line) {
    constexpr std::string_view blanks = " \t\r";
    const auto first = line.find_first_not_of(blanks);
    if (first == std::string_view::npos) return false;
    return line[first] == '{' && line[line.find_last_not_of(blanks)] == '}';
}

}  // namespace

std::vector<FeedbackRecord> readFeedback(std::string_view text) {
    std::vector<FeedbackRecord> records;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!mayBeObject(line)) continue;
        if (auto record = FeedbackRecord::fromJsonString(line)) records.push_back(std::move(*record));
    }
    return records;
}

}  // namespace VelmorandCore::Journal
