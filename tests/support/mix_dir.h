#ifndef MIXLOAD_TESTS_SUPPORT_MIX_DIR_H
#define MIXLOAD_TESTS_SUPPORT_MIX_DIR_H

// The mix files of a folder of fixtures, for the tests that run over
// the whole corpus.

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct mix_file {
    std::string name;
    std::string bytes;
};

// Every *.mix of dir (any letter case), in name order, each under the
// first line of its trap's NAME.name where there is one: none when the
// folder holds none.
inline std::vector<mix_file> read_mix_dir(const std::string &dir)
{
    auto whole = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && strcasecmp(n.c_str() + n.size() - 4, ".mix") == 0)
                names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<mix_file> files;
    for (const std::string &n : names) {
        std::string given = whole(dir + "/" + n.substr(0, n.size() - 4) + ".name");
        files.push_back({ given.empty() ? n : given.substr(0, given.find('\n')),
                          whole(dir + "/" + n) });
    }
    return files;
}

#endif
