// Starts the test run's one PostgreSQL server, or stops it: `vtr_testserver start|stop FILE`, where
// FILE (the VTR_TEST_SERVER of the tests) holds the server's folder.

#include "support/pgserver.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 3 || (std::strcmp(argv[1], "start") != 0 && std::strcmp(argv[1], "stop") != 0)) {
        std::cerr << "usage: vtr_testserver start|stop FILE\n";
        return 2;
    }
    const std::filesystem::path file = argv[2];
    try {
        if (std::strcmp(argv[1], "start") == 0) {
            vtr::test::sweepDeadServers();
            vtr::test::PgServer server;
            std::ofstream(file) << server.folder().string() << '\n';
            server.keepRunning();
            std::cout << "test server in " << server.folder().string() << '\n';
        } else {
            std::string folder;
            std::getline(std::ifstream(file), folder);
            std::filesystem::remove(file);
            if (!folder.empty())
                vtr::test::PgServer(folder).stop();
            vtr::test::sweepDeadServers();
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
