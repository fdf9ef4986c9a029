// The update on a system whose libcrypto cannot be loaded (CTest puts a file that is no
// library first on the library path under libcrypto's name): no announcement counts as
// signed, no package is written, and the download fails by name. libcurl needs libcrypto
// as well, so without it no request starts at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/build_paths.hpp"
#include "tests/update/test_unpack_support.hpp"
#include "update/manifest.hpp"
#include "update/package_download.hpp"
#include "update/package_sink.hpp"

namespace brisane {
namespace {

namespace fs = std::filesystem;

fs::path broken_library() {
    return testing::path_from_environment("BRISANE_BROKEN_LIBRARY");
}

// "libcrypto.so.3 could not be loaded: /…/libcrypto.so.3: ", the dynamic linker's reason after.
std::string cannot_load(const fs::path& library) {
    return library.filename().string() + " could not be loaded: " + library.string() + ": ";
}

TEST(UpdateWithoutLibcrypto, AnAnnouncementIsNeverTakenForSigned) {
    // Well formed in every member, with a signature of the right length.
    const std::string manifest = R"({"brisane": {"version": "1.0.2",
        "url": "https://127.0.0.1:1/p.zip", "size": 5,
        "sha256": ")" + std::string(64, 'a') +
                                 R"(",
        "signature": ")" + std::string(86, 'A') +
                                 R"(=="}})";
    const auto offer = read_manifest(manifest, "dHzt7EmNzC9vK+zLELfYqlG6VeoFKxn4FxW4EvGn9T0=");
    ASSERT_FALSE(offer);
    const std::string expected =
        "the manifest's signature cannot be checked: " + cannot_load(broken_library());
    EXPECT_EQ(offer.message().rfind(expected, 0), 0u) << offer.message();
}

TEST(UpdateWithoutLibcrypto, NoPackageFileIsWrittenUnhashed) {
    testing::ScratchFolder folder;
    const auto sink = PackageSink::create(folder.path() / "update.zip");
    ASSERT_FALSE(sink);
    EXPECT_EQ(sink.message().rfind(cannot_load(broken_library()), 0), 0u) << sink.message();
    EXPECT_FALSE(fs::exists(folder.path() / "update.zip"));
}

TEST(UpdateWithoutLibcrypto, TheDownloadFailsBeforeAnyRequest) {
    testing::ScratchFolder folder;
    const PackageReference package{"https://127.0.0.1:1/p.zip", 5, {}};
    const auto downloaded =
        download_package(package, folder.path() / "update.zip", package_http_settings(""), {});
    ASSERT_FALSE(downloaded);
    const std::string& text = downloaded.message();
    EXPECT_EQ(text.rfind("cannot start an HTTPS request: libcurl", 0), 0u) << text;
    EXPECT_NE(text.find(" could not be loaded: "), std::string::npos) << text;
    EXPECT_NE(text.find(broken_library().string()), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(folder.path() / "update.zip"));
}

}  // namespace
}  // namespace brisane
