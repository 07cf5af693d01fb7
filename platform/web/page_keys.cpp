// platform/web/page_keys.cpp: a table from the browser's key names to the PC's key codes.
#include "platform/web/page_keys.h"

namespace platform {

namespace {

struct PageKey {
    std::string_view name;
    int count;
    std::uint8_t codes[PageKeyCodeCapacity];
};

// The only keys the screens act on; page.js prevents the browser's own action for these same
// names and no others.
constexpr PageKey PageKeys[] = {
    {"ArrowUp", 2, {0x00, 0x48}}, {"ArrowDown", 2, {0x00, 0x50}},
    {"F10", 2, {0x00, 0x44}},     {"Enter", 1, {0x0D, 0}},
    {" ", 1, {0x20, 0}},          {"Escape", 1, {0x1B, 0}},
};

}  // namespace

int PageKeyCodes(std::string_view name, std::uint8_t (&codes)[PageKeyCodeCapacity]) {
    for (const PageKey& key : PageKeys) {
        if (key.name != name) continue;
        for (int k = 0; k < key.count; ++k) codes[k] = key.codes[k];
        return key.count;
    }
    return 0;
}

}  // namespace platform
