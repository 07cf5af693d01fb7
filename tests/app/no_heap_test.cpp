// Once start-up is over the program allocates nothing: every table is fixed. Counted through
// the global operator new over a full walk, with its own executable since the replacement
// applies to the whole program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "app/walk.h"
#include "platform/keyboard.h"
#include "platform/test_seams.h"
#include "tests/support/test_support.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // new is malloc here, delete is free
#endif

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace std::literals;
using testsupport::DosLines;

class NoHeap : public testsupport::ScratchDirectory {};

TEST_F(NoHeap, AFullWalkAllocatesNothing) {
    // The count sees allocations at all.
    counting = true;
    delete new std::string(100, 'x');
    counting = false;
    ASSERT_GT(allocations.exchange(0), 0);

    WriteFile("katalog.txt", DosLines({"One", "Two", "=010000", "Leaf#doc", "=020000", "Menu",
                                       "=020100", "Deep#doc", "="}));
    std::string text = "=1=\r\n";
    for (int i = 0; i < 600; ++i) text += "line " + std::to_string(i) + "\r\n";
    WriteFile("doc.txt", text + "=\r\n");
    const std::string down = "\0\x50"s, up = "\0\x48"s;
    std::string keys = "\r\r";  // a topic under top item 1
    for (int i = 0; i < 100; ++i) keys += down;
    keys += up + "\x1b\x1b" + down + "\r\r\r";  // the third level under top item 2
    for (int i = 0; i < 30; ++i) keys += down;
    keys += "\x1b\x1b\x1b\x1b";  // back out of every level and the program
    platform::ScriptKeys(keys);
    const int code = testsupport::EndCodeOf([] {
        app::StartUp();
        counting = true;
        app::Walk();
    });
    counting = false;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
