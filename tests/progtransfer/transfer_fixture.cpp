/*
 * Gives each test its own application folder with a copy of the real tool in it, and runs that
 * copy as a child process. Input reaches the tool through files written beside it and through its
 * environment; what it did is read back from its exit status, its output files and the commands
 * the simulator recorded. SetUp() makes the folder the other methods write to, so setup file, port
 * mapping and device are put in place after it and before runTool().
 */
#include "transfer_fixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using namespace kinovar::sim;

namespace transfertest {

void ProgTransferRun::SetUp()
{
    app_ = sim_.tempDir() + "/app";
    exe_ = app_ + "/EXE";
    fs::create_directories(exe_);
    fs::copy_file(PROGTRANSFER_PATH, exe_ + "/ProgTransfer");
}

void ProgTransferRun::writeSetup(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    writeFile("progtransfer_setup.txt", text);
}

void ProgTransferRun::writeFile(const std::string& name, const std::string& bytes)
{
    // Binary mode keeps CR, LF and NUL bytes as given. The stream is a temporary, so the file is
    // closed, and complete, when the statement ends.
    std::ofstream(exe_ + "/" + name, std::ios::binary) << bytes;
}

std::optional<std::string> ProgTransferRun::readFile(const std::string& name) const
{
    std::ifstream in(exe_ + "/" + name, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "A\r\n\r\n" gives {"A", ""} and an empty file gives an empty list. Bytes after the last CR LF
// are not returned, but they fail the test.
std::optional<std::vector<std::string>> ProgTransferRun::resultLines(const std::string& name) const
{
    auto bytes = readFile(name);
    if (!bytes)
        return std::nullopt;
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = bytes->find("\r\n", start);
        if (end == std::string::npos)
            break;
        lines.push_back(bytes->substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, bytes->size()) << name << " does not end in CR LF";
    return lines;
}

int ProgTransferRun::runTool(bool usb, int waitSeconds)
{
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        auto eq = kv.find('=');
        if (eq != std::string::npos)
            env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    env["QT_QPA_PLATFORM"] = "offscreen";
    // The simulator's variables are set last, so they replace inherited ones of the same name.
    if (usb)
        for (auto& [k, v] : sim_.childEnvironment())
            env[k] = v;
    else
        env.erase("LD_LIBRARY_PATH");  // ctest puts the simulated library there for this process
    std::vector<std::string> flat;
    for (auto& [k, v] : env)
        flat.push_back(k + "=" + v);
    std::vector<char*> envp;
    // The pointers are taken only once flat is full: adding a string could move the others and
    // leave earlier pointers dangling.
    for (auto& s : flat)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = exe_ + "/ProgTransfer";
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    int status = 0;
    for (;;) {
        // WNOHANG returns at once while the child still runs, which lets the loop watch the
        // deadline as well.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child is still waited for, so it does not stay behind as a zombie.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "ProgTransfer did not end";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An end by a signal has no exit status and is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::shared_ptr<SimDevice> ProgTransferRun::serialDevice(const ModelProfile& model, const std::string& id, int baud)
{
    auto dev = sim_.device(model, id);
    // Only the latest line is kept: a second call replaces it and maps COM3 anew.
    line_ = &sim_.serialLine(baud, dev);
    SimHarness::mapComPort(app_, 3, line_->path());
    return dev;
}

std::vector<std::string> ProgTransferRun::serialSetup(const std::string& op, const std::string& model,
                                                      int lines, const std::string& id, int baud)
{
    return {"LIN:" + std::to_string(lines), "COM:SERIAL", "POR:3", "BAU:" + std::to_string(baud), "DEV:" + id,
            "OPE:" + op, "FIL:CompileOut.txt", "MOD:" + model};
}

std::vector<std::string> ProgTransferRun::saCommands()
{
    std::vector<std::string> out;
    for (auto& c : sim_.transcript().commands())
        if (c.starts_with("SA"))
            out.push_back(c);
    return out;
}

size_t ProgTransferRun::opens() { return sim_.transcript().count(EventKind::Open); }

std::string ProgTransferRun::textProgram(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "L" + std::to_string(i) + ",1,2\r\n";
    return text + "\r\n";
}

std::map<long, std::string> ProgTransferRun::memory(SimDevice& device)
{
    return device.withState([](SimState& s) { return s.program; });
}

}  // namespace transfertest
