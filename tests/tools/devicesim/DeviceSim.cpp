/*
 * Starts one simulator child per DeviceSim, each with a record folder of its own, and reads back
 * what it records. The constructor makes the folder, spawns the Python script on the moved
 * loopback address and waits for its ready file. Stop, also run by the destructor, ends the child;
 * File, Text and WaitForFile look into the folder.
 */
#include "DeviceSim.h"
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace qotest {
namespace {

std::string Env(const char* name)
{
    const char* v = getenv(name);
    return v ? v : "";
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string LoopbackAddress(const std::string& address)
{
    const std::string prefix = "127.0.0.";
    if (address.compare(0, prefix.size(), prefix) != 0) return address;
    uint32_t hash = 2166136261u;
    for (char c : Env("QO_BINARY_DIR")) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return "127." + std::to_string(1 + hash % 254) + "." + std::to_string((hash >> 8) % 256) + "." +
           address.substr(prefix.size());
}

DeviceSim::DeviceSim(const std::string& address, const std::vector<std::string>& extra)
    : address_(LoopbackAddress(address))
{
    std::string base = Env("QO_BINARY_DIR") + "/devicesim";
    mkdir(base.c_str(), 0755);
    // The process id in the name keeps simultaneous test processes apart; an earlier folder of the
    // same name is removed first.
    dir_ = base + "/" + address_ + "-" + std::to_string(getpid());
    std::string rm = "rm -rf '" + dir_ + "'";
    // When this removal fails, or the spawn below fails, pid_ stays -1 and Ready() is false.
    if (system(rm.c_str()) != 0) return;
    mkdir(dir_.c_str(), 0755);
    std::string script = Env("QO_SOURCE_DIR") + "/tools/devicesim/devicesim.py";
    std::string ready = dir_ + "/ready";
    // Debian's interpreter when there is one: a version manager's shim in PATH costs seconds under load.
    std::string python = Exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // The simulator ends with this process even when it is killed before it could stop it.
    std::vector<std::string> args = {python, script, "--address", address_, "--record", dir_, "--ready-file", ready,
                                     "--exit-with-parent"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = dir_ + "/devicesim.log";
    // The child's standard output and standard error both go to devicesim.log in the record
    // folder.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return;
    pid_ = pid;
    // Waits up to 30 s for the simulator's ready file.
    ready_ = WaitForFile("ready", 30000);
}

DeviceSim::~DeviceSim() { Stop(); }

void DeviceSim::Stop()
{
    // Sends SIGTERM, then polls up to 100 times 20 ms apart (about 2 s) before SIGKILL and a
    // blocking wait. Setting pid_ to -1 makes a second call do nothing.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        usleep(20000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool DeviceSim::WaitForFile(const std::string& name, int timeoutMs) const
{
    // Checks every 20 ms, so a timeout of 30000 ms means 1501 checks.
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        if (Exists(dir_ + "/" + name)) return true;
        usleep(20000);
    }
    return false;
}

std::vector<uint8_t> DeviceSim::File(const std::string& name) const
{
    // A missing file gives an empty vector.
    std::ifstream f(dir_ + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string DeviceSim::Text(const std::string& name) const
{
    auto bytes = File(name);
    return std::string(bytes.begin(), bytes.end());
}

std::string WritePhoneBookJson(const std::string& name, const std::string& json)
{
    std::string base = Env("QO_BINARY_DIR") + "/devicesim";
    mkdir(base.c_str(), 0755);
    // The file is named by name and process id; an existing file of that name is overwritten.
    std::string path = base + "/" + name + "-" + std::to_string(getpid()) + ".json";
    std::ofstream(path) << json;
    return path;
}

}  // namespace qotest
