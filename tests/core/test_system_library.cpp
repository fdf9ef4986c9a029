// The loader of libraries opened on first use, tried on the C library's maths part
// (present on every system) and on a name no system has.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/system_library.hpp"

namespace brisane {
namespace {

// Named like libm's own entry points, as a stand-in file names them.
struct Maths {
    double (*cos)(double) = nullptr;
    double (*sqrt)(double) = nullptr;
    double (*brisane_no_such_entry)(double) = nullptr;
};

// Each entry point is looked up by name and stored in the typed pointer given with it.
void bind_cos_and_sqrt(SymbolBinder& binder, Maths& maths) {
    binder.bind("cos", maths.cos);
    binder.bind("sqrt", maths.sqrt);
}

// The missing name stands between two that exist, so the test can show that neither the one bound
// before it nor the one after it is used.
void bind_with_one_missing(SymbolBinder& binder, Maths& maths) {
    binder.bind("cos", maths.cos);
    binder.bind("brisane_no_such_entry", maths.brisane_no_such_entry);
    binder.bind("sqrt", maths.sqrt);
}

constexpr const char* kMaths = "libm.so.6";

TEST(SystemLibrary, CompleteLibraryAnswersThroughItsEntryPoints) {
    const SystemLibrary<Maths> maths(kMaths, bind_cos_and_sqrt);
    ASSERT_TRUE(maths.available()) << maths.available().message();
    // The second argument is the answer to give when the library is unavailable, the rest goes to
    // the entry point. Neither a cosine nor a square root can be -7, so a fallback cannot pass for
    // a real result.
    EXPECT_EQ(maths.call(&Maths::cos, -7.0, 0.0), 1.0);
    EXPECT_EQ(maths.call(&Maths::sqrt, -7.0, 6.25), 2.5);
}

TEST(SystemLibrary, MissingLibraryFailsWithTheLoadersReason) {
    // Constructing with an absent library raises nothing; the failure is reported by available()
    // and by the fallback answers.
    const SystemLibrary<Maths> absent("libbrisane-absent.so.0", bind_cos_and_sqrt);
    const Outcome<std::monostate> available = absent.available();
    ASSERT_FALSE(available);
    const std::string prefix = "libbrisane-absent.so.0 could not be loaded: ";
    // Searching backwards from position 0 can match only at the start, so 0 means the message
    // begins with the prefix. The next search starts behind the prefix, because the prefix already
    // holds the file name.
    EXPECT_EQ(available.message().rfind(prefix, 0), 0u) << available.message();
    // The dynamic loader's own words follow, naming the file it looked for.
    EXPECT_NE(available.message().find("libbrisane-absent.so.0", prefix.size()), std::string::npos)
        << available.message();
    EXPECT_EQ(absent.call(&Maths::cos, -7.0, 0.0), -7.0);
}

TEST(SystemLibrary, LibraryLackingOneEntryPointIsUnavailableAsAWhole) {
    const SystemLibrary<Maths> maths(kMaths, bind_with_one_missing);
    const Outcome<std::monostate> available = maths.available();
    ASSERT_FALSE(available);
    EXPECT_EQ(available.message().rfind("libm.so.6 could not be loaded: ", 0), 0u)
        << available.message();
    EXPECT_NE(available.message().find("brisane_no_such_entry"), std::string::npos)
        << available.message();
    // The entry points that were found are not used either.
    EXPECT_EQ(maths.call(&Maths::cos, -7.0, 0.0), -7.0);
    EXPECT_EQ(maths.call(&Maths::sqrt, -7.0, 4.0), -7.0);
}

TEST(SystemLibrary, FailedStartMakesTheLibraryUnavailable) {
    // The third argument is a start step that receives the bound entry points. Here sqrt(4.0) is
    // 2, so it returns false, and the library counts as unavailable although both names were
    // found.
    const SystemLibrary<Maths> maths(kMaths, bind_cos_and_sqrt,
                                     [](const Maths& m) { return m.sqrt(4.0) != 2.0; });
    const Outcome<std::monostate> available = maths.available();
    ASSERT_FALSE(available);
    EXPECT_EQ(available.message(), "libm.so.6 could not be loaded: its initialisation failed");
    EXPECT_EQ(maths.call(&Maths::cos, -7.0, 0.0), -7.0);
}

// One entry point returns text and is reached through describe, the other returns nothing and is
// reached through run, which needs no fallback.
struct Texts {
    const char* (*strerror)(int) = nullptr;
    void (*srand)(unsigned) = nullptr;
};

void bind_texts(SymbolBinder& binder, Texts& texts) {
    binder.bind("strerror", texts.strerror);
    binder.bind("srand", texts.srand);
}

TEST(SystemLibrary, TextWithoutTheLibraryIsTheReasonItCouldNotBeLoaded) {
    const SystemLibrary<Texts> absent("libbrisane-absent.so.0", bind_texts);
    EXPECT_EQ(std::string(absent.describe(&Texts::strerror, 2)), absent.available().message());
    absent.run(&Texts::srand, 1u);  // nothing to run, and nothing called through a null pointer

    const SystemLibrary<Texts> libc("libc.so.6", bind_texts);
    // Both sides are copied into strings so that the characters are compared and not the pointers.
    EXPECT_EQ(std::string(libc.describe(&Texts::strerror, 2)), std::string(std::strerror(2)));
}

// At namespace scope the start step can count without capturing anything.
std::atomic<int> starts{0};

TEST(SystemLibrary, OpensOnceWhicheverThreadsAskFirst) {
    const SystemLibrary<Maths> maths(kMaths, bind_cos_and_sqrt, [](const Maths&) {
        starts.fetch_add(1);
        // The pause keeps the first opening unfinished long enough for other threads to ask
        // meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
    });
    std::vector<std::thread> askers;
    std::atomic<int> answered{0};
    for (int i = 0; i < 8; ++i) {
        askers.emplace_back([&] {
            // A thread given the fallback of -1 because the opening was still under way would not
            // be counted.
            if (maths.call(&Maths::sqrt, -1.0, 9.0) == 3.0) answered.fetch_add(1);
        });
    }
    // Joining first makes both counts final and keeps the captured locals alive while threads use
    // them.
    for (std::thread& asker : askers) asker.join();
    EXPECT_EQ(starts.load(), 1);
    EXPECT_EQ(answered.load(), 8);
}

}  // namespace
}  // namespace brisane
