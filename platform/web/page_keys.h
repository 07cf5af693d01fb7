// platform/web/page_keys.h: the page's keys as the PC keyboard gives them. The page names a
// key as a browser does (KeyboardEvent.key); the on-screen keys, clicks and the wheel name the
// same keys. Pure.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

constexpr int PageKeyCodeCapacity = 2;

// The ReadKey codes of the named key: Up, Down and F10 as 00h and their scan code, Enter,
// Space and Esc as their character. Gives how many; 0 for every other key, which does nothing.
int PageKeyCodes(std::string_view name, std::uint8_t (&codes)[PageKeyCodeCapacity]);

}  // namespace platform
