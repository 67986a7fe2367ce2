#include "VelmorandCore/reports/ReportSection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "VelmorandCore/reports/Deflate.hpp"
#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {
namespace {

constexpr std::size_t noLimit = std::numeric_limits<std::size_t>::max();

// JSON text of one string; each invalid UTF-8 sequence becomes U+FFFD, so one bad byte in
// a log line cannot cost the whole half.
std::string jsonString(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A section with every piece written as JSON once: a pass of the fitting loop only drops
// pieces and joins the rest.
class EncodedSection {
public:
    explicit EncodedSection(const ReportSection& section) : side_(jsonString(name(section.side))) {
        for (const auto& block : section.blocks) {
            EncodedBlock encoded{jsonString(block.title), {}};
            for (const auto& line : block.lines) encoded.lines.push_back(jsonString(line));
            blocks_.push_back(std::move(encoded));
        }
        for (const auto& event : section.events) events_.push_back(encodedEvent(event));
        for (const auto& note : section.notes) notes_.push_back(jsonString(note));
    }

    // Nothing when an event cannot be written or the payload would be over the limit.
    std::optional<std::vector<std::uint8_t>> payload(std::size_t limit) const {
        const auto json = text();
        if (!json) return std::nullopt;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(json->data());
        return Deflate::compress({bytes, json->size()}, limit);
    }

    std::size_t eventCount() const { return events_.size() - firstEvent_; }
    void dropOldestEvents(std::size_t count) { firstEvent_ += std::min(count, eventCount()); }

    // Drops the last tenth (at least one) of the lines of the longest block, the first of
    // equals; returns how many went, 0 when every block is empty.
    std::size_t dropLines() {
        const auto longest = std::max_element(blocks_.begin(), blocks_.end(), [](const auto& a, const auto& b) {
            return a.lines.size() < b.lines.size();
        });
        if (longest == blocks_.end() || longest->lines.empty()) return 0;
        const std::size_t count = std::max<std::size_t>(1, longest->lines.size() / 10);
        longest->lines.resize(longest->lines.size() - count);
        return count;
    }

    void addNote(std::string_view note) { notes_.push_back(jsonString(note)); }

private:
    struct EncodedBlock {
        std::string title;
        std::vector<std::string> lines;
    };

    static std::optional<std::string> encodedEvent(const ReportEvent& event) {
        std::string at;
        try {
            at = json::number(event.at.unixSeconds()).dump();
        } catch (const EncodeError&) {
            return std::nullopt;
        }
        return "{\"at\":" + at + ",\"text\":" + jsonString(event.text) + "}";
    }

    static void appendList(std::string& out, const std::vector<std::string>& items) {
        out += '[';
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) out += ',';
            out += items[i];
        }
        out += ']';
    }

    // The keys in their fixed order: side, blocks, events, notes; title, lines; at, text.
    std::optional<std::string> text() const {
        std::string out = "{\"side\":" + side_ + ",\"blocks\":[";
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            if (b > 0) out += ',';
            out += "{\"title\":" + blocks_[b].title + ",\"lines\":";
            appendList(out, blocks_[b].lines);
            out += '}';
        }
        out += "],\"events\":[";
        for (std::size_t e = firstEvent_; e < events_.size(); ++e) {
            if (!events_[e]) return std::nullopt;
            if (e > firstEvent_) out += ',';
            out += *events_[e];
        }
        out += "],\"notes\":";
        appendList(out, notes_);
        out += '}';
        return out;
    }

    std::string side_;
    std::vector<EncodedBlock> blocks_;
    std::vector<std::optional<std::string>> events_;
    std::size_t firstEvent_ = 0;
    std::vector<std::string> notes_;
};

}  // namespace

bool isOlder(Date a, Date b) {
    const bool aFinite = a.isFinite();
    const bool bFinite = b.isFinite();
    if (aFinite != bFinite) return !aFinite;
    return aFinite && a < b;
}

std::string bracketed(ReportSide side) {
    // Appended rather than joined with +, which g++ 12 at -O3 mistakes for an overlapping copy.
    std::string text = "[";
    text += name(side);
    text += ']';
    return text;
}

std::optional<std::vector<std::uint8_t>> ReportSection::compressed(std::int64_t budget) const {
    if (budget < 0) return std::nullopt;
    const auto limit = static_cast<std::size_t>(budget);

    ReportSection sorted = *this;
    std::stable_sort(sorted.events.begin(), sorted.events.end(), isOlderEvent);
    EncodedSection draft(sorted);

    std::size_t droppedEvents = 0;
    std::size_t droppedLines = 0;
    std::optional<std::vector<std::uint8_t>> fitting;
    while (!(fitting = draft.payload(limit))) {
        if (const std::size_t events = draft.eventCount(); events > 0) {
            const std::size_t count = std::max<std::size_t>(1, events / 10);
            draft.dropOldestEvents(count);
            droppedEvents += count;
        } else if (const std::size_t lines = draft.dropLines(); lines > 0) {
            droppedLines += lines;
        } else {
            return std::nullopt;
        }
    }
    if (droppedEvents == 0 && droppedLines == 0) return fitting;

    const std::string sideName(name(side));
    if (droppedEvents > 0) {
        draft.addNote(std::to_string(droppedEvents) + " of the oldest " + sideName +
                      " log lines were left out to keep this report small.");
    }
    if (droppedLines > 0) {
        draft.addNote(std::to_string(droppedLines) + " " + sideName +
                      " detail lines were left out to keep this report small.");
    }
    auto noted = draft.payload(noLimit);
    if (!noted) return std::nullopt;
    // Notes that would break the budget are left off; the drops stay.
    return noted->size() <= limit ? noted : fitting;
}

std::optional<std::vector<std::uint8_t>> ReportSection::compressedData() const {
    return EncodedSection(*this).payload(noLimit);
}

std::optional<ReportSection> ReportSection::fromPayload(std::span<const std::uint8_t> payload) {
    const auto json = inflate(payload, maxInflatedSize);
    if (!json) return std::nullopt;
    return decodeJson<ReportSection>(std::string_view(reinterpret_cast<const char*>(json->data()), json->size()));
}

std::optional<std::vector<std::uint8_t>> ReportSection::inflate(std::span<const std::uint8_t> payload,
                                                                std::size_t cap) {
    return Deflate::inflate(payload, cap);
}

ReportSection ReportSection::fromJson(const Json& value) {
    ReportSection section;
    section.side = json::toEnumeration<ReportSide>(json::member(value, "side"));
    section.blocks = json::readArray<ReportBlock>(value, "blocks", [](const Json& block) {
        return ReportBlock{json::readString(block, "title"),
                           json::readArray<std::string>(block, "lines", json::toString)};
    });
    section.events = json::readArray<ReportEvent>(value, "events", [](const Json& event) {
        return ReportEvent{Date::fromUnix(json::readDouble(event, "at")), json::readString(event, "text")};
    });
    section.notes = json::readArray<std::string>(value, "notes", json::toString);
    return section;
}

}  // namespace VelmorandCore
