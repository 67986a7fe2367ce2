#include "VelmorandCore/support/Strings.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace VelmorandCore {
namespace {

constexpr StringsEntry table[] = {
    // Protocol compatibility
    {"Update Velmorand on your iPhone: it’s too old for the version on this computer.",
     "Shown on the computer when the iPhone app is too old"},
    {"Update Velmorand on your Mac: it’s too old for this version of the iPhone app.",
     "Shown on the iPhone when the Mac app is too old"},
    {"Update Velmorand on this computer: your iPhone needs a newer version.",
     "Shown on the computer when its app is too old for the iPhone"},
    {"Update Velmorand on this iPhone: your Mac needs a newer version.",
     "Shown on the iPhone when the iPhone app is too old for the Mac"},

    // "Mac locked" notification on the phone
    {"I was still at my Mac",
     "Action button on the \"Mac locked\" notification: the lock was a mistake because the person was still at "
     "the Mac"},
    {"I walked away", "Action button on the \"Mac locked\" notification: the lock was right"},
    {"Your Mac", "Stands in for the computer's name at the start of a notification title when the name is unknown"},
    {"Locked because your iPhone moved away.", "Body of the \"Mac locked\" notification"},
    {"Locked because your iPhone moved away. Your answer helps Velmorand improve.",
     "Body of the \"Mac locked\" notification when the person already answered the warning"},
    {"Locked before your answer arrived.",
     "Body of the \"Mac locked\" notification when the person's answer to the warning came too late"},
    {"%@ locked", "Notification title after the Mac locks. %@ is the computer's name, or \"Your Mac\" when unknown"},

    // Lock button on the phone
    {"Lock %@ now", "Button on the iPhone that locks the Mac; the placeholder is the Mac's name. Lock is a verb"},
    {"Locking…", "Shown on the iPhone while it waits for the Mac to lock"},
    {"Locked", "Shown on the iPhone after the Mac locked"},
    {"Already locked", "Shown on the iPhone when the Mac was already locked"},
    {"Couldn’t lock", "Shown on the iPhone when the Mac could not lock"},
    {"Bluetooth is off on your iPhone, so it can’t reach your Mac.", "Reason the Lock button is disabled"},
    {"Your Mac isn’t connected. It has to be nearby, awake and running Velmorand.",
     "Reason the Lock button is disabled"},
    {"Update Velmorand on your Mac to lock it from here.", "Reason the Lock button is disabled"},
    {"Velmorand tried and couldn’t lock your Mac. Try again, or lock it on the Mac.",
     "Message after a lock request failed"},
    {"Velmorand can lock your Mac but can’t unlock it, due to macOS restrictions. Unlock with Touch ID or your "
     "password.",
     "Note under the Lock button on the iPhone"},

    // Status line
    {"Velmorand can’t read the signal strength: %@",
     "Status line while the phone is connected but the strength of its signal cannot be measured. %@ is the "
     "reason, such as \"this computer's kernel has no Bluetooth support\""},

    // Menu-bar icon
    {"Velmorand, needs attention, Bluetooth is unavailable", "VoiceOver label for the menu bar icon"},
    {"Velmorand, needs attention, the last lock did not work", "VoiceOver label for the menu bar icon"},
    {"Velmorand, needs attention, not watching yet", "VoiceOver label for the menu bar icon"},
    {"Velmorand, locked your computer",
     "VoiceOver label for the menu bar icon just after Velmorand locked the computer"},
    {"Velmorand, paused", "VoiceOver label for the menu bar icon while Velmorand is paused"},
    {"Velmorand, watching", "VoiceOver label for the menu bar icon while Velmorand is watching"},
    {"Velmorand, iPhone not connected", "VoiceOver label for the menu bar icon when the iPhone is not connected"},

    // The phone's status line in Settings
    {"Starting…", "Status line while Bluetooth has not reported its state yet"},
    {"Bluetooth is off", "Status line"},
    {"Bluetooth access is off", "Status line: Velmorand may not use Bluetooth"},
    {"Bluetooth isn’t available", "Status line: this computer has no usable Bluetooth"},
    {"No iPhone paired", "Status line"},
    {"Looking for %@…", "Status line. The placeholder is the iPhone's name"},
    {"Connecting to %@…", "Status line. The placeholder is the iPhone's name"},
    {"Connected to %@", "Status line. The placeholder is the iPhone's name"},
    {"The last lock didn’t work", "Short status line for the menu bar icon when the last lock failed"},
    {"Not watching yet", "Short status line for the menu bar icon while Velmorand is not watching the signal yet"},
    {"Velmorand isn’t locking on this network", "Status line while a trusted network holds automatic locking"},
    {"Can’t reach %@. Open Velmorand on it, or forget it in Settings and pair again.",
     "Status line after the paired iPhone was out of reach for two minutes. The placeholder is the iPhone's name"},
    {"Locks when you walk away with %@", "Status line while Velmorand watches. The placeholder is the iPhone's name"},
    {"You just unlocked. Locking resumes in a moment…", "Status line right after the person unlocked the computer"},
    {"Connected to %@, getting ready…",
     "Status line while connected but not watching yet. The placeholder is the iPhone's name"},
    {"iPhone", "Stands in for the paired phone's name when it has none"},

    // The settings form
    {"Your iPhone", "Header of the phone section in Settings before a phone is paired"},
    {"Pair iPhone", "Button in Settings that starts pairing a phone"},
    {"Finish setting up Velmorand", "Shown in Settings while first-run setup is not finished"},
    {"Continue", "Button in Settings that opens first-run setup again"},
    {"Quit Velmorand", "Button that quits the app"},
    {"Lock distance", "Header of the lock distance section in Settings"},
    {"Warn my iPhone before this computer locks", "Switch in Settings"},
    {"A heads-up a few seconds before, and a note after.",
     "Caption under the switch that warns the iPhone before the computer locks"},
    {"General", "Header of the general section in Settings"},
    {"Start at login", "Switch in Settings: start Velmorand when the person logs in"},
    {"Show menu bar icon", "Switch in Settings: show Velmorand's icon in the system tray"},
    {"Hide the menu bar icon?", "Title of the question before the tray icon is hidden"},
    {"Hide icon", "Button that hides the tray icon"},
    {"Cancel", "Button that closes a question and changes nothing"},
    {"Velmorand keeps locking your computer. To open Settings again, launch it from your applications menu, or "
     "open velmorand://settings.",
     "Message of the question before the tray icon is hidden"},
    {"Velmorand shouldn’t lock on this network", "Switch in Settings for the network the computer is on now"},
    {"Velmorand won’t lock your computer on this network. Only turn this on where you trust everyone nearby.",
     "Caption under the trusted network switch"},
    {"Trusted network (router %@)",
     "A trusted network in Settings other than the current one. The placeholder is its router's IP address"},
    {"Forget", "Button that removes a trusted network"},

    // Pauses: the computer's pause row and menu, and the phone's pause notifications
    {"Pause Velmorand", "Title of the row that pauses automatic locking"},
    {"For how long…", "Shown on the Pause row while Velmorand is running; the question the pause menu answers"},
    {"Velmorand is paused", "Status title while automatic locking is paused"},
    {"Resume", "Button that ends a pause and turns automatic locking back on"},
    {"Resume now", "Button that ends a pause immediately"},
    {"Add an hour", "Button that extends the current pause by one hour"},
    {"Resume Velmorand", "Button or menu item that ends a pause and turns automatic locking back on"},
    {"Not yet", "Button on a pause reminder: keep the pause going for now"},
    {"Let other apps pause Velmorand", "Settings toggle label: allow other apps to pause automatic locking"},
    {"Apps like Claude can pause Velmorand for up to 4 hours at a time. They can’t turn Velmorand off. While "
     "paused, Velmorand won’t lock your computer when you walk away.",
     "Explanation under the toggle that lets other apps pause Velmorand"},
    {"your Mac",
     "Stands in for the computer's name when there is none; used in sentences like 'Velmorand won’t lock your Mac "
     "until ...'"},
    {"Pause from other apps",
     "Heading of a Settings section (Advanced) with text to paste into CLAUDE.md or AGENTS.md"},
    {"For Claude Code, scripts and other tools. Add this to a CLAUDE.md or AGENTS.md:",
     "Intro line above a block of text the person copies into a CLAUDE.md or AGENTS.md file"},
    {"For 15 minutes", "Pause menu item: pause automatic locking for 15 minutes"},
    {"For 1 hour", "Pause menu item: pause automatic locking for one hour"},
    {"For 4 hours", "Pause menu item: pause automatic locking for four hours"},
    {"Until I turn it back on", "Pause menu item: pause with no end time until the person resumes"},
    {"Velmorand is paused until %@", "Status line while paused; the placeholder is a clock time such as 11:40"},
    {"An app", "Stands in for an app's name when it did not give one; used in 'An app asked Velmorand to pause.'"},
    {"%@ asked Velmorand to pause. Velmorand won’t lock %@ until %@. The display stays on until then.",
     "Caption while paused at an app's request. First placeholder is the app's name, second the computer's name "
     "(or 'your computer'), third a clock time"},
    {"%@ asked Velmorand to pause. Velmorand won’t lock %@ until you’re back, or %@. The display stays on until "
     "then.",
     "Caption while paused at an app's request. First placeholder is the app's name, second the computer's name "
     "(or 'your computer'), third a clock time"},
    {"Velmorand won’t lock %@ until %@. The display stays on until then.",
     "Caption while paused. First placeholder is the computer's name (or 'your computer'), second a clock time"},
    {"Velmorand won’t lock %@ until you’re back, or %@. The display stays on until then.",
     "Caption while paused. First placeholder is the computer's name (or 'your computer'), second a clock time"},
    {"Velmorand won’t lock %@ until you turn it back on.",
     "Caption under the Pause row while paused with no end time, and notification body after a pause with no end "
     "time starts; the placeholder is the computer's name, or when there is none 'your computer' under the row and "
     "'your Mac' on the phone"},
    {"Velmorand is back on", "Notification title when a pause ends and automatic locking resumes"},
    {"Velmorand is still paused", "Notification title reminding the person that Velmorand is still paused"},
    {"%@ asked Velmorand to pause",
     "Notification title when an app pauses Velmorand; the placeholder is the app's name"},
    {"An app asked Velmorand to pause", "Notification title when an app that gave no name pauses Velmorand"},
    {"Velmorand paused for %@",
     "Notification title after the person pauses Velmorand; the placeholder is a length of time such as 1 hour or 15 "
     "minutes"},
    {"Velmorand is back on for %@.",
     "Notification body when a pause ends; the placeholder is the computer's name (or 'your Mac')"},
    {"Velmorand has been paused for %@. Resume?",
     "Notification body reminding the person of a long pause; the placeholder is a length of time such as 1 hour. "
     "Ends with a question"},
    {"For %@. Velmorand won’t lock %@ until %@.",
     "Notification body when an app pauses Velmorand. First placeholder is a length of time (1 hour), second the "
     "computer's name (or 'your Mac'), third a clock time"},
    {"Velmorand won’t lock %@ until %@.",
     "Notification body after a pause starts. First placeholder is the computer's name (or 'your Mac'), second a "
     "clock time"},
    {"For %@. Velmorand won’t lock %@ until you turn it back on.",
     "Notification body when an app pauses Velmorand with no end time. First placeholder is a length of time, second "
     "the computer's name (or 'your Mac')"},
    {"1 minute", "A length of time: exactly one minute"},
    {"%lld minutes", "A length of time in minutes; the number is 2 or more (or 0 when only hours are shown)"},
    {"1 hour", "A length of time: exactly one hour, as in 'For 1 hour 30 minutes'"},
    {"%lld hours",
     "A length of time in hours: a pause's length, where the number is 2 or more (or 0 when only minutes are "
     "shown), and the time the computer watched in its usage list, where it is 10 or more"},
    {"%@ %@",
     "Hours and minutes together, such as 1 hour 30 minutes; the first placeholder is the hours part, the second the "
     "minutes part"},

    // Lock distance slider
    {"About %lld m",
     "A rough distance in metres for the Lock distance slider; the placeholder is a whole number of metres"},
    {"About %lld ft",
     "A rough distance in feet for the Lock distance slider; the placeholder is a whole number of feet"},
    {"Lock when %@ is", "Sentence above the Lock distance slider. The placeholder is \"iPhone\""},
    {"Close", "Left end of the lock distance slider: the iPhone is near the computer"},
    {"Far", "Right end of the lock distance slider: the iPhone is far from the computer"},
    {"Toward Close, Velmorand locks when you are closer to your computer. Toward Far, it waits until you are farther "
     "away.",
     "Accessibility hint of the Lock distance slider"},
    {"%@ away. A rough guide: walls and pockets make it less.",
     "Caption under the Lock distance slider. The placeholder is a rough distance such as 'About 6 m'"},
    {"%@, Velmorand moved the lock distance a little farther out, because you said you were still at your "
     "computer.",
     "Note under the slider. The placeholder is a phrase like “At 9:41 AM” or “On Nov 2 at 9:41 AM”"},
    {"%@, Velmorand moved the lock distance farther out, because you said you were still at your computer. It now "
     "waits until your iPhone is farther away.",
     "Note under the slider. The placeholder is a phrase like “At 9:41 AM” or “On Nov 2 at 9:41 AM”"},
    {"%@, you said you were still at your computer, so Velmorand now needs a bigger fall in signal before it locks "
     "while you are away from the keyboard.",
     "Note under the slider. The placeholder is when it happened, such as Nov 6 at 11:22 AM. Velmorand raised how big "
     "a fall in signal the idle rule needs, because the person said they were still at the computer"},
    {"%@, you said you were still at your computer, so Velmorand now waits until you’re a little farther away "
     "before it locks on a quick walk away.",
     "Note under the slider. The placeholder is a phrase like “At 9:41 AM” or “On Nov 2 at 9:41 AM”"},
    {"At %@", "Start of a sentence, a time today. The placeholder is a time like 9:41 AM"},
    {"On %@ at %@",
     "Start of a sentence, a day and time. The first placeholder is a date like Nov 2, the second a time like 9:41 AM"},

    // Follow-up notification on the phone after an answer on a lock
    {"Lock distance moved farther out",
     "Notification title after the person said they were still at their Mac and the lock distance moved farther out"},
    {"You said you were still at your Mac, so it now waits until your iPhone is a little farther away.",
     "Notification body after the lock distance moved a small step farther out"},
    {"You said you were still at your Mac, so it now waits until your iPhone is farther away.",
     "Notification body after the lock distance moved a medium step farther out"},
    {"You said you were still at your Mac, so it now waits until your iPhone is a lot farther away.",
     "Notification body after the lock distance moved a large step farther out"},
    {"Lock distance unchanged", "Notification title: the lock distance stayed as it was after the person's answer"},
    {"The lock distance was already farther out than where your iPhone was when your Mac locked.",
     "Notification body: the lock distance did not need to change"},
    {"Velmorand didn’t record how far away your iPhone was when your Mac locked, so it left the lock distance alone.",
     "Notification body: no distance reading was saved for that lock"},
    {"Velmorand saved your answer. It didn’t change the lock distance.",
     "Notification body: the answer was saved and nothing changed"},
    {"Nothing changed", "Notification title: nothing changed after an answer to a test notification"},
    {"That was a test notification, so Velmorand didn’t learn from your answer.",
     "Notification body after answering a test notification"},
    {"Couldn’t use your answer", "Notification title: the person's answer could not be applied"},
    {"Your Mac doesn’t remember that lock anymore, so nothing changed.",
     "Notification body: the Mac no longer has a record of that lock"},
    {"Early warning updated",
     "Notification title: the early warning was updated; its body says it will now come when the iPhone is farther "
     "away"},
    {"You said you were still at your Mac, so Velmorand will wait until your iPhone is farther away before it warns "
     "you.",
     "Notification body: the early warning now waits for a greater distance"},
    {"Lock distance put back", "Notification title after Undo restored the previous lock distance"},
    {"It’s back where it was before Velmorand moved it.", "Notification body after Undo"},
    {"Couldn’t undo", "Notification title when Undo did not work"},
    {"The lock distance has changed since then, so Velmorand left it alone.",
     "Notification body when Undo is no longer possible because the distance changed again"},
    {"Early warning change undone",
     "Notification title after Undo took back the answer that moved where the early warning starts"},
    {"Velmorand no longer counts that answer when it decides when to warn you.",
     "Notification body after Undo on the early-warning card"},
    {"That change is no longer in effect, so there was nothing to undo.",
     "Notification body when Undo on the early-warning card finds nothing to take back (the change expired or was "
     "already undone)"},
    {"Velmorand couldn’t reach your Mac. Use Undo in Velmorand’s settings on the Mac.",
     "Notification body when the iPhone cannot reach the Mac to undo; Undo is a button in the Mac's settings"},
    {"Velmorand couldn’t reach your Mac, so the early warning stays as it is.",
     "Notification body when the iPhone cannot reach the Mac to undo the early-warning change"},
    {"Undo", "Notification action button that reverts the lock distance change"},
    {"Keep",
     "Notification action button on a card saying Velmorand changed a setting after the person's answer: keep that "
     "change. Sits next to Undo"},

    // Heads-up warning notification on the phone and its answers
    {"%@ may lock soon", "Warning notification title. %@ is the computer's name"},
    {"Your Mac may lock soon", "Warning notification title when the computer has no name"},
    {"Your iPhone is moving away from it.", "Body of the warning notification; \"it\" is the Mac named in the title"},
    {"Answer not used", "Notification title when the person answered a warning that had already ended"},
    {"That warning had already ended, so Velmorand did not use your answer.",
     "Notification body when the person answered a warning that had already ended"},
    {"Lock now", "Action button on the warning notification: lock the Mac right now"},
    {"Still at my Mac", "Action button on the warning notification: the person is still at the Mac"},
    {"Don’t lock this time", "Action button on the warning notification: hold this one lock back"},
    {"Pause for 1 hour", "Action button on the warning notification: pause automatic locking for one hour"},

    // Usage statistics: the computer's list rows
    {"Locks when you walked away", "Label in the computer's usage list, with a count of locks on the right"},
    {"About %lld a day",
     "Small note under the locks count in the computer's usage list; the placeholder is the average locks per day"},
    {"Active for", "Label in the computer's usage list, with the time watched on the right"},
    {"%lld days", "Usage value for time watched; the number is 2 or more"},
    {"Your feedback",
     "Label in the computer's usage list, with how many locks the person said were right on the right"},
    {"%lld of %lld accurate",
     "Usage value, as in 9 of 10 accurate: the first number is how many locks the person called right, the second "
     "how many they answered about"},
    {"Your answers to the notification on your iPhone",
     "Small note under the answers count in the computer's usage list"},
    {"%lld%% accurate", "Usage value: the share of the person's answers that said the lock was right (accurate)"},
    {"Out of %lld answers on your iPhone",
     "Small note under the percentage in the computer's usage list; the placeholder is how many answers (11 or more)"},

    // Usage statistics: privacy notes
    {"Counted on this computer only. It isn’t sent anywhere.",
     "Privacy note under the usage list in the computer's Settings"},
    {"Counted on your Mac and shown here over Bluetooth. It isn’t sent anywhere else.",
     "Privacy note under the usage list on the iPhone"},

    // Usage statistics: sentences on the iPhone and lines in the computer's Settings
    {"Velmorand locked your Mac %lld times when you walked away. About %lld a day.",
     "Usage sentence on the iPhone. First placeholder is a count of locks (3 or more), second the average locks per "
     "day"},
    {"Velmorand locked your Mac %lld times when you walked away.",
     "Usage sentence on the iPhone. The placeholder is a count of locks (3 or more)"},
    {"Locked your computer %lld times when you walked away, about %lld a day",
     "Usage line in the computer's Settings, no full stop. First placeholder is a count of locks (3 or more), second "
     "the average locks per day"},
    {"Locked your computer %lld times when you walked away",
     "Usage line in the computer's Settings, no full stop. The placeholder is a count of locks (3 or more)"},
    {"Active for %lld hours.", "Usage sentence on the iPhone. The placeholder is a number of hours (10 or more)"},
    {"Active for %lld days.", "Usage sentence on the iPhone. The placeholder is a number of days (2 or more)"},
    {"Active for %lld hours",
     "Usage line in the computer's Settings, no full stop. The placeholder is a number of hours (10 or more)"},
    {"Active for %lld days",
     "Usage line in the computer's Settings, no full stop. The placeholder is a number of days (2 or more)"},
    {"Your feedback: the lock was accurate.",
     "Usage sentence on the iPhone: the person answered once and said the lock was right"},
    {"Your feedback: %lld%% were accurate.", "Usage sentence on the iPhone. The placeholder is a percentage"},
    {"Your feedback: %lld of %lld were accurate.",
     "Usage sentence on the iPhone. First placeholder is how many locks the person called right, second how many "
     "they answered about"},
    {"Your feedback: the lock was accurate",
     "Usage line in the computer's Settings, no full stop: the person answered once and said the lock was right"},
    {"Your feedback: %lld%% were accurate",
     "Usage line in the computer's Settings, no full stop. The placeholder is a percentage"},
    {"Your feedback: %lld of %lld were accurate",
     "Usage line in the computer's Settings, no full stop. First placeholder is how many locks the person called "
     "right, second how many they answered about"},

    // The phone's notice that its app stopped running
    {"Velmorand needs to be open", "Notification title shown when the iPhone app is no longer running"},
    {"Your Mac can’t see your iPhone right now, so Velmorand won’t lock it when you walk away. Open Velmorand to "
     "reconnect.",
     "Notification body shown when the iPhone app is no longer running"},

    // Lock distance changes and the explanation of a lock under the signal graph
    {"Was %@",
     "Shown after the Lock distance slider moved; the placeholder is the earlier distance, such as 'About 20 ft'"},
    {"Lock distance is now %@.",
     "Confirmation after the lock distance was changed; the placeholder is a distance such as 'About 20 ft'"},
    {"Lock sooner (%@)",
     "Button that makes the computer lock at a shorter distance; the placeholder is the new distance such as 'About "
     "15 ft'"},
    {"Undo (back to %@)",
     "Button that restores the previous lock distance; the placeholder is that distance such as 'About 20 ft'"},
    {"Locked by the idle rule: your iPhone’s signal was %lld dB under where it had been, and the computer had no "
     "input for %lld seconds.",
     "A sentence under the signal graph (Advanced) saying why the computer locked. First number: how many dB the "
     "signal fell. Second: seconds since the last keyboard or mouse input. dB is decibels."},
    {"Locked by the idle rule: your iPhone’s signal fell and the computer had no input.",
     "Under the signal graph (Advanced): why the computer locked, when the numbers are not known."},
    {"Locked by the fast-drop rule: your iPhone’s signal fell %lld dB in under a minute.",
     "A sentence under the signal graph (Advanced) saying why the computer locked. The number is how many dB the "
     "signal fell. dB is decibels."},
    {"Locked by the fast-drop rule: your iPhone’s signal fell quickly.",
     "Under the signal graph (Advanced): why the computer locked, when the number is not known."},
    {"Locked by the adaptive lock level: your iPhone’s signal stayed under the line that follows your usual signal for "
     "%lld seconds.",
     "A sentence under the signal graph (Advanced) saying why the computer locked. The number is the lock delay in "
     "seconds. The line is the adaptive lock level, drawn on the graph."},
    {"Locked because your iPhone’s signal stayed under the lock level for %lld seconds.",
     "A sentence under the signal graph (Advanced) saying why the computer locked. The number is the lock delay in "
     "seconds."},
    {"No heads-up went out.",
     "Under the signal graph (Advanced), about one lock: the computer sent the iPhone no warning before it locked."},
    {"A heads-up went out %lld seconds before.",
     "Under the signal graph (Advanced), about one lock: the number is how many seconds before the lock the computer "
     "sent the iPhone its warning."},
};

void append(std::string& out, const StringArgument& argument) {
    if (const auto* number = std::get_if<long long>(&argument)) {
        std::array<char, 24> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), *number);
        out.append(digits.data(), result.ptr);
    } else {
        out.append(std::get<std::string_view>(argument));
    }
}

}  // namespace

std::span<const StringsEntry> stringsTable() { return table; }

std::string_view localized(std::string_view key) {
    const auto* found = std::find_if(std::begin(table), std::end(table), [&](const auto& e) { return e.key == key; });
    return found == std::end(table) ? key : found->key;
}

std::string localizedFormat(std::string_view key, std::initializer_list<StringArgument> arguments) {
    const std::string_view text = localized(key);
    const auto* next = arguments.begin();
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        std::size_t placeholder = 0;
        if (rest.starts_with("%lld")) placeholder = 4;
        if (rest.starts_with("%@")) placeholder = 2;
        if (placeholder != 0 && next != arguments.end()) {
            append(out, *next++);
            i += placeholder;
        } else if (rest.starts_with("%%")) {
            out.push_back('%');
            i += 2;
        } else {
            out.push_back(text[i]);
            ++i;
        }
    }
    return out;
}

}  // namespace VelmorandCore
