// The folders' layering: nothing below the protocol drivers includes a driver, the testing
// mode or a tool, and the configuration at the ground floor includes nothing above it.
#include <dirent.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.h"
#include "support/text.h"

namespace {

struct layer {
    const char *folder;
    std::vector<std::string> forbidden; // include prefixes the folder may not use
};

const std::vector<std::string> ABOVE_THE_SEARCH = {"shell/", "testmode/", "tools/", "bench/"};

const layer LAYERS[] = {
    {"core", {"position/", "eval/", "search/", "shell/", "testmode/", "tools/", "bench/"}},
    {"position", ABOVE_THE_SEARCH},
    {"eval", ABOVE_THE_SEARCH},
    {"search", ABOVE_THE_SEARCH},
};

std::vector<std::string> sources(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 2 && (n.ends_with(".cpp") || n.ends_with(".h"))) names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

TEST(Layers, NoFolderIncludesOneAboveIt) {
    for (const layer &l : LAYERS) {
        const std::string dir = std::string(ORVAN_SOURCE_DIR) + "/" + l.folder;
        const std::vector<std::string> files = sources(dir);
        EXPECT_FALSE(files.empty()) << l.folder;
        for (const std::string &f : files)
            for (const std::string &line : lines_of(read_file(dir + "/" + f))) {
                if (line.compare(0, 10, "#include \"") != 0) continue;
                for (const std::string &above : l.forbidden)
                    EXPECT_NE(line.compare(10, above.size(), above), 0)
                        << l.folder << "/" << f << ": " << line;
            }
    }
}

} // namespace
