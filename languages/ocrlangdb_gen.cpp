// Build tool: runs the catalogue's SQL script into a new, unkeyed SQLite
// file. Usage: ocrlangdb_gen <script.sql> <output.db>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// unique_ptr never calls its deleter on a null pointer, so only a real handle is closed.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// Frees the error text that sqlite3_exec allocates.
struct MessageFree {
    void operator()(char* message) const { sqlite3_free(message); }
};

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means wrong usage, 1 a failure.
    if (argc != 3) {
        std::cerr << "usage: ocrlangdb_gen <script.sql> <output.db>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "ocrlangdb_gen: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream script;
    script << in.rdbuf();

    // Makes the script run into a new file rather than add to an old one; failing to remove a file
    // that does not exist is ignored.
    std::remove(argv[2]);
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(argv[2], &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owned before the check, because a failed open can still hand back a handle that needs
    // closing; a null handle means none could be allocated.
    std::unique_ptr<sqlite3, DbCloser> db(raw);
    if (opened != SQLITE_OK) {
        std::cerr << "ocrlangdb_gen: cannot create " << argv[2] << ": "
                  << (db ? sqlite3_errmsg(db.get()) : "out of memory") << "\n";
        return 1;
    }
    char* rawMessage = nullptr;
    const int ran = sqlite3_exec(db.get(), script.str().c_str(), nullptr, nullptr, &rawMessage);
    std::unique_ptr<char, MessageFree> message(rawMessage);
    if (ran != SQLITE_OK) {
        std::cerr << "ocrlangdb_gen: " << argv[1] << ": " << (message ? message.get() : "failed") << "\n";
        // Closed before removal, so the half-written file is no longer open.
        db.reset();
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
