// The loopback HTTPS server of the tests as a program of its own, for clients that are no
// Linux test programs (the Windows build under Wine): it serves every file of FOLDER at
// /NAME with its Content-Length, prints "PORT CA_FILE" once it listens, and stops when its
// standard input ends.
//   tls-file-server FOLDER
#include <filesystem>
#include <iostream>
#include <string>

#include "tests/update/tls_server.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tls-file-server FOLDER\n";
        return 2;
    }
    brisane::testing::TlsServer server;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (!entry.is_regular_file()) continue;
        brisane::testing::CannedResponse response;
        response.body_file = entry.path();
        server.set("/" + entry.path().filename().string(), response);
    }
    std::cout << server.port() << " " << server.ca_file() << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
