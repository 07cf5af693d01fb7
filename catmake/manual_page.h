// catmake/manual_page.h: a manual page's source laid out as man shows it, by groff at the
// viewer's 70 columns, for an include to show as plain text. groff runs as a child of
// catmake's own, from an argument vector (no shell reads a name), in the C locale, bounded in
// time and in the text it may give.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "catmake/source.h"

namespace catmake {

// Whether an included file is the source of a manual page: its first request is .TH, or its
// name is one man gives a page ("ls.1", "perl.1p", "Foo::Bar.3pm", with ".gz" or without) and
// its text begins as roff does, with a request or a comment (as a "README.1st" does not).
bool IsManualPage(std::string_view name, std::string_view text);

// groff lays out ls(1) in 30 ms; a page that loops forever is stopped after this.
constexpr int GroffMilliseconds = 10'000;

struct GroffBounds {
    std::size_t room = ReadCapacity;  // bytes of layout at most: what the run has room for
    int milliseconds = GroffMilliseconds;
};

enum class GroffOutcome { Laid, Failed, PastRoom };

// groff's layout of the page, in UTF-8, its overstrike and escapes dropped, into shown; else a
// message for the author in failure: groff is missing, fails, gives no text, or passes a bound
// (then it is stopped, with every process it started).
GroffOutcome LayOutManualPage(const SourceFile& page, const GroffBounds& bounds, std::string& shown,
                              std::string& failure);

}  // namespace catmake
