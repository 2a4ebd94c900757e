// Whether an English word the dictionaries do not take reads as a word
// mistyped or as a name or term the dictionaries lack.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zelto::textcheck {

// True when the dictionaries take the word.
using Known = std::function<bool(const std::string&)>;

// True when w, a word of an English text that known does not take, reads
// as a dictionary word mistyped: one typing slip from it (a letter left
// out, doubled, added, struck beside its key or two swapped, never at the
// ending), at the first letter of a word of five letters or more only a
// key struck beside it (not in a five-letter word whose rest is a word:
// "vhost"),
// the first two swapped or the first left out ("wxample", "ebtween",
// "mportant"), or, for a long word, two letters left out together
// ("kerrnel", "chosing", "consective", "lexographical"); or two slips of
// the ear: a doubled letter moved ("tommorow"), a vowel left out between
// consonants even where the rest reads as two words ("diffrent"), a
// syllable added before the consonant it doubles in a word read as a
// compound ("publically"); in a word of seven letters or more, any two
// slips of the ear that keep its first two letters and its last two: a
// vowel of "a", "e" and "i" written for another or added, one left out
// beside another vowel, a letter doubled or a doubled one written single,
// two swapped ("definatly", "occurance", "maintainance", "restaraunt").
// An ending put on a consonant's "y" ("copys")
// and an "h" after a word's "t" ("heighth") are slips. A "z" typed for an "s" is a slip ("buzy",
// "exercize": after an "i" or a "y" only where every spelling writes the "s"); an "s" for the "z"
// after an "i" or a "y" is the other spelling ("parallelise"). One of the commonest words with two
// letters swapped or one left out is a typo however short ("teh", "taht", "wich"). A word with no
// dictionary word that near is a name or a term ("cracklib", "anycast", "libiconv"); so is any
// other token of four letters or fewer
// ("popt", "zfs"), whose one-letter neighbours are many, and one that
// opens on three consonants no English word opens on ("stdin"). A compound
// of two dictionary words or of a prefix and one ("manpage", "multiuser",
// "backend") and a dictionary word with an inflection's ending ("quarked",
// "alphabetics") are words unless a doubled letter or two letters swapped
// make them one ("untill", "stoped", "ballance"), or, in a compound of
// seven letters or more, a letter left out inside it ("suprise"); a
// compound on "full" is the ending "-ful" misspelt ("greatfull").
// everywhere, when given, takes the words every dictionary of the
// language takes (both the American and the British spelling).
bool mistyped(const Known& known, const std::string& w, const Known& everywhere = nullptr);

// True when w, a word in small letters that no dictionary takes, is the
// name of a day or a month misspelt: within one slip of it (two for a name
// of seven letters or more: "wensday" of "wednesday"), first letter kept
// ("febuary", "thrusday", "agust"), never the name cut short, as an
// abbreviation is ("thurs", "sept"), nor the name with letters put after
// it or its last two changed, as a name of its own built on it is
// ("aprile", "junee", "mondal", "sundar", "octobre").
bool calendar_name_misspelt(const std::string& w);

// Which name of the calendar a word is built on.
enum class Calendar { none, day, month };

// The day or the month w, a word in small letters that no dictionary takes,
// is the name of with its last two letters changed and no letter put after
// it ("mondey", "decembar", "octobar", and the names "mondal", "sundar",
// "octobre"): a misspelling only where a date stands. Calendar::none for
// any other word.
Calendar calendar_name_ending_changed(const std::string& w);

// True when w, in small letters, is the name of a month as English writes
// it in a date ("december").
bool month_name(std::string_view w);

}  // namespace zelto::textcheck
