#include "VelmorandCore/reports/ReportRedactor.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>

namespace VelmorandCore {
namespace {

using Rule = ReportRedactor::Rule;

// What redaction leaves in place of what it removed.
constexpr std::string_view nameRemoved = "[name removed]";
constexpr std::string_view userMarker = "[user]";
constexpr std::string_view addressRemoved = "[address removed]";
constexpr std::string_view idRemoved = "[id removed]";

constexpr std::array ruleTable{
    // Home folders. On Linux they sit under /home; a short account name never becomes a
    // secret, so without this it would show in every path.
    Rule{"/(Users|home)/[^/\\s]+", "/$1/[user]", false},
    Rule{"[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}", addressRemoved},
    Rule{"\\b[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\b", idRemoved},
    Rule{"\\b(?:[0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}\\b", addressRemoved},
    Rule{"\\b\\d{1,3}(?:\\.\\d{1,3}){3}\\b", addressRemoved},
    Rule{"\\b[0-9A-Fa-f]{1,4}(?::[0-9A-Fa-f]{0,4}){3,7}\\b", addressRemoved},
};

constexpr std::array<std::string_view, 10> genericDeviceNames{
    "iphone", "ipad", "mac", "macbook", "macbook pro", "macbook air", "imac", "mac mini", "mac studio", "mac pro",
};

icu::UnicodeString unicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

// While names are looked for, each marker stands as one noncharacter, so that a short name
// ("Ame", "ser") is not found inside a marker: neither one this pass left nor one from an
// earlier pass (the report text redacts halves that were redacted when they were built).
constexpr std::array markers{nameRemoved, userMarker, addressRemoved, idRemoved};
constexpr UChar firstStandIn = 0xFDD0;  // then one up per marker
constexpr UChar nameRemovedStandIn = firstStandIn;

// Text never carries noncharacters; any that came along become U+FFFD, so that only our
// stand-ins are left to turn back into markers.
void dropStandIns(icu::UnicodeString& text) {
    for (std::size_t i = 0; i < markers.size(); ++i) {
        text.findAndReplace(icu::UnicodeString(static_cast<UChar>(firstStandIn + i)), icu::UnicodeString(u'\uFFFD'));
    }
}

void hideMarkers(icu::UnicodeString& text) {
    dropStandIns(text);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        text.findAndReplace(unicode(markers[i]), icu::UnicodeString(static_cast<UChar>(firstStandIn + i)));
    }
}

void showMarkers(icu::UnicodeString& text) {
    for (std::size_t i = 0; i < markers.size(); ++i) {
        text.findAndReplace(icu::UnicodeString(static_cast<UChar>(firstStandIn + i)), unicode(markers[i]));
    }
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    return text.toUTF8String(out);
}

// ICU's engine: \b, \d and \s in their Unicode meanings, unlike std::regex.
struct CompiledRules {
    std::vector<Rule> rules;
    std::vector<std::unique_ptr<icu::RegexPattern>> patterns;
    std::vector<icu::UnicodeString> replacements;
};

const CompiledRules& compiledRules() {
    // Compiled once; C++ makes the first use safe when two threads redact at once.
    static const CompiledRules compiled = [] {
        CompiledRules out;
        for (const Rule& rule : ruleTable) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError where;
            std::unique_ptr<icu::RegexPattern> pattern(
                icu::RegexPattern::compile(unicode(rule.pattern), 0, where, status));
            if (U_FAILURE(status) || !pattern) continue;
            out.rules.push_back(rule);
            out.patterns.push_back(std::move(pattern));
            out.replacements.push_back(unicode(rule.replacement));
        }
        return out;
    }();
    return compiled;
}

void applyRules(icu::UnicodeString& text, bool firstPass) {
    const CompiledRules& compiled = compiledRules();
    for (std::size_t i = 0; i < compiled.rules.size(); ++i) {
        if (!firstPass && !compiled.rules[i].repeated) continue;
        UErrorCode status = U_ZERO_ERROR;
        // A matcher of its own per call: matchers keep state, patterns are shared.
        std::unique_ptr<icu::RegexMatcher> matcher(compiled.patterns[i]->matcher(text, status));
        if (U_FAILURE(status) || !matcher) continue;
        icu::UnicodeString replaced = matcher->replaceAll(compiled.replacements[i], status);
        matcher.reset();  // it reads `text`, which is about to change
        if (U_SUCCESS(status)) text = std::move(replaced);
    }
}

const icu::Normalizer2* decomposition() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? nfd : nullptr;
}

icu::UnicodeString withoutNonspacingMarks(const icu::Normalizer2& nfd, const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = nfd.normalize(text, status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString out;
    for (std::int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
    }
    return out;
}

// The form in which names are compared: decomposed, without accents, fully case-folded
// ("Zoë" and "ZOE" both give "zoe"). Folding can decompose again, hence the second round.
icu::UnicodeString folded(const icu::UnicodeString& text) {
    const icu::Normalizer2* nfd = decomposition();
    if (!nfd) return icu::UnicodeString(text).foldCase();
    icu::UnicodeString out = withoutNonspacingMarks(*nfd, text);
    out.foldCase();
    return withoutNonspacingMarks(*nfd, out);
}

// A folded text that knows, for each of its units, which piece of the source it came from.
// Pieces begin where decomposition has a boundary, so folding piece by piece gives the same
// text as folding the whole.
struct FoldedText {
    icu::UnicodeString text;
    std::vector<std::pair<std::int32_t, std::int32_t>> source;  // [start, end) per unit

    explicit FoldedText(const icu::UnicodeString& original) {
        const icu::Normalizer2* nfd = decomposition();
        std::int32_t start = 0;
        for (std::int32_t i = 0; i < original.length(); i = original.moveIndex32(i, 1)) {
            if (i > start && (!nfd || nfd->hasBoundaryBefore(original.char32At(i)))) {
                addPiece(original, start, i);
                start = i;
            }
        }
        if (start < original.length()) addPiece(original, start, original.length());
    }

private:
    void addPiece(const icu::UnicodeString& original, std::int32_t start, std::int32_t end) {
        const UChar first = original.charAt(start);
        if (end - start == 1 && first < 0x80) {
            // Plain ASCII, by far the most common piece.
            text.append(static_cast<UChar>(first >= u'A' && first <= u'Z' ? first + (u'a' - u'A') : first));
            source.emplace_back(start, end);
            return;
        }
        const icu::UnicodeString piece = folded(icu::UnicodeString(original, start, end - start));
        text.append(piece);
        source.insert(source.end(), static_cast<std::size_t>(piece.length()), {start, end});
    }
};

// Replaces every occurrence of the folded name, left to right and without overlaps; a match
// covers the whole of each source piece it touches. False when there was none.
bool removeName(icu::UnicodeString& text, const FoldedText& foldedText, const icu::UnicodeString& name) {
    std::vector<std::pair<std::int32_t, std::int32_t>> matches;
    for (std::int32_t at = foldedText.text.indexOf(name); at >= 0;
         at = foldedText.text.indexOf(name, at + name.length())) {
        const std::int32_t start = foldedText.source[static_cast<std::size_t>(at)].first;
        const std::int32_t end = foldedText.source[static_cast<std::size_t>(at + name.length() - 1)].second;
        if (matches.empty() || start >= matches.back().second) matches.emplace_back(start, end);
    }
    if (matches.empty()) return false;
    icu::UnicodeString out;
    std::int32_t kept = 0;
    for (const auto& [start, end] : matches) {
        out.append(text, kept, start - kept).append(nameRemovedStandIn);
        kept = end;
    }
    out.append(text, kept, text.length() - kept);
    text = std::move(out);
    return true;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// The name as written, and with its apostrophes the other way round, folded, without repeats.
std::vector<icu::UnicodeString> foldedVariants(const std::string& name) {
    constexpr std::string_view curly = "\u2019";
    constexpr std::string_view straight = "'";
    std::string toStraight = name;
    replaceAll(toStraight, curly, straight);
    std::string toCurly = name;
    replaceAll(toCurly, straight, curly);
    std::vector<icu::UnicodeString> variants;
    for (const std::string& variant : {name, toStraight, toCurly}) {
        icu::UnicodeString form = folded(unicode(variant));
        dropStandIns(form);
        if (!form.isEmpty() && std::find(variants.begin(), variants.end(), form) == variants.end()) {
            variants.push_back(std::move(form));
        }
    }
    return variants;
}

icu::UnicodeString trimmed(const icu::UnicodeString& text) {
    std::int32_t start = 0;
    std::int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
    while (end > start) {
        const std::int32_t previous = text.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(text.char32At(previous))) break;
        end = previous;
    }
    return icu::UnicodeString(text, start, end - start);
}

std::size_t graphemeClusters(icu::BreakIterator* clusters, const icu::UnicodeString& text) {
    if (!clusters) return static_cast<std::size_t>(text.countChar32());
    clusters->setText(text);
    std::size_t count = 0;
    for (std::int32_t b = clusters->next(); b != icu::BreakIterator::DONE; b = clusters->next()) ++count;
    return count;
}

// Each secret's variants, longest secret first.
using FoldedSecrets = std::vector<std::vector<icu::UnicodeString>>;

FoldedSecrets foldedSecrets(const std::vector<std::string>& secrets) {
    FoldedSecrets out;
    for (const std::string& secret : secrets) out.push_back(foldedVariants(secret));
    return out;
}

std::string redacted(std::string_view text, const FoldedSecrets& secrets) {
    // ICU counts in 32 bits; a report holds nothing that long, and the text must not leak whole.
    if (text.size() > INT32_MAX) return {};
    icu::UnicodeString line = unicode(text);
    applyRules(line, true);
    if (!secrets.empty()) {
        hideMarkers(line);
        FoldedText foldedLine(line);
        for (const auto& variants : secrets) {
            for (const icu::UnicodeString& variant : variants) {
                if (removeName(line, foldedLine, variant)) foldedLine = FoldedText(line);
            }
        }
        showMarkers(line);
    }
    applyRules(line, false);
    return utf8(line);
}

}  // namespace

ReportRedactor::ReportRedactor(std::span<const std::string> names) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    struct Kept {
        std::string name;
        std::string lower;
        std::size_t length;
    };
    std::vector<Kept> kept;
    for (const std::string& name : names) {
        // Names come from the system; nothing near ICU's 2 GiB limit is a name.
        if (name.size() > INT32_MAX) continue;
        const icu::UnicodeString trimmedName = trimmed(unicode(name));
        const std::size_t length = graphemeClusters(U_SUCCESS(status) ? clusters.get() : nullptr, trimmedName);
        if (length <= 2) continue;
        const std::string lower = utf8(icu::UnicodeString(trimmedName).toLower(icu::Locale::getRoot()));
        if (std::find(genericDeviceNames.begin(), genericDeviceNames.end(), lower) != genericDeviceNames.end())
            continue;
        if (std::any_of(kept.begin(), kept.end(), [&](const Kept& k) { return k.lower == lower; })) continue;
        kept.push_back({utf8(trimmedName), lower, length});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.length > b.length; });
    for (Kept& k : kept) secrets_.push_back(std::move(k.name));
}

std::string ReportRedactor::redactLine(std::string_view text) const { return redacted(text, foldedSecrets(secrets_)); }

ReportSection ReportRedactor::redact(const ReportSection& section) const {
    const auto secrets = foldedSecrets(secrets_);
    ReportSection out = section;
    for (auto& block : out.blocks) {
        block.title = redacted(block.title, secrets);
        for (auto& line : block.lines) line = redacted(line, secrets);
    }
    for (auto& event : out.events) event.text = redacted(event.text, secrets);
    for (auto& note : out.notes) note = redacted(note, secrets);
    return out;
}

std::span<const ReportRedactor::Rule> ReportRedactor::rules() { return compiledRules().rules; }

}  // namespace VelmorandCore
