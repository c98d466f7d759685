// Any bytes as the settings file: the store opens (setting a damaged file aside) and works.
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Runs once per process: it silences the console log and picks a directory of its own by
    // process id.
    static const std::filesystem::path dir = [] {
        eng::log::SetConsoleEnabled(false);
        auto d = std::filesystem::temp_directory_path() / ("racer-fuzz-store-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    // Clears the directory before each input, so that nothing an earlier run left beside the
    // database can change this one.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = dir / "settings.db";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto store = eng::SettingsStore::Open(path);
    // Even after damaged input the store must take a value and give it back.
    store->SetInt("Currency", 100);
    if (store->GetInt("Currency") != 100) std::abort();
    return 0;
}
