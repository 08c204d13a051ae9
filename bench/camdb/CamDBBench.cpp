// Start-up cost of the camera database: readDB over files of 1,000 to
// 100,000 distinct cameras (the reader's row limit), rows of usual length,
// and over a file longer than the reader takes in (rows of long fields),
// then saveDB of the largest database. Prints milliseconds per case.
// Run: build/bin/bench_camdb [folder for the scratch files, default /tmp]
#include "core/PathUtils.h"
#include "imageio/CamDB.h"

#include <chrono>
#include <cstdio>
#include <string>

#include <sys/resource.h>

using namespace kvl;

namespace {

double millis(const std::chrono::steady_clock::time_point& t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Processor time of this process, user and system, in milliseconds: on a
// busy machine closer to what the work costs than the wall clock.
double cpuMillis()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}

// A file of n cameras, every one its own identity.
void writeRows(const std::string& path, int n, size_t fieldBytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const std::string pad(fieldBytes, 'x');
    for (int i = 0; i < n; ++i)
        std::fprintf(f, "Maker %d%s\tModel %d\tMAKER %d%s\tMAKER %d Model %d\t%.2f\t%.2f\t%.2f\t%.2f\t1.60\t0\t\t\n",
                     i % 97, pad.c_str(), i, i % 97, pad.c_str(), i % 97, i, 4.0 + i % 7, 12.0 + i % 9,
                     24.0 + i % 5, 70.0 + i % 11);
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const std::string path = folder + "/bench-camdb.dat";
    std::printf("%-44s %10s %10s %10s\n", "file", "rows", "wall ms", "cpu ms");
    for (int n : {1000, 10000, 20000, 100000}) {
        writeRows(path, n, 0);
        CamDB db;
        auto t0 = std::chrono::steady_clock::now();
        double c0 = cpuMillis();
        db.readDB(Utf8ToWString(path));
        std::printf("%-44s %10zu %10.1f %10.1f\n", ("readDB, " + std::to_string(n) + " rows").c_str(),
                    db.cameras.size(), millis(t0), cpuMillis() - c0);
    }
    // Fields padded towards the reader's 1,023-byte limit: the byte bound,
    // not the row limit, ends this file.
    writeRows(path, 10000, 1000);
    CamDB big;
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpuMillis();
    big.readDB(Utf8ToWString(path));
    std::printf("%-44s %10zu %10.1f %10.1f\n", "readDB, 10,000 rows of 2 KB (byte bound)", big.cameras.size(),
                millis(t0), cpuMillis() - c0);
    t0 = std::chrono::steady_clock::now();
    c0 = cpuMillis();
    big.saveDB(Utf8ToWString(path));
    std::printf("%-44s %10zu %10.1f %10.1f\n", "saveDB of that database", big.cameras.size(), millis(t0),
                cpuMillis() - c0);
    std::remove(path.c_str());
    return 0;
}
