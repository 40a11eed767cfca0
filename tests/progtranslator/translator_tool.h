#pragma once
// Runs the real ProgTranslator in a private temporary application folder:
// copies the program into <tmp>/EXE/, writes its setup file and input, runs
// it headless and reads its result files. Each instance has its own folder,
// so tests may run in parallel.
//
//   TranslatorTool tool;
//   tool.writeSetup("KVR-KQ7-SA", "COMPILE", "Program.prg");
//   tool.writeFile("Program.prg", "V1=2\r\nEND\r\n");
//   ASSERT_TRUE(tool.run());
//   EXPECT_EQ(tool.readFile("CompileOut.txt"), "...");
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <optional>
#include <string>

#ifndef PROGTRANSLATOR_EXE
#error "PROGTRANSLATOR_EXE must name the ProgTranslator executable"
#endif

namespace kinovar::test {

class TranslatorTool {
public:
    TranslatorTool()
    {
        exeDir_ = dir_.path() + "/EXE";
        QDir().mkpath(exeDir_);
        exe_ = exeDir_ + "/ProgTranslator";
        QFile::copy(QStringLiteral(PROGTRANSLATOR_EXE), exe_);
    }

    bool ready() const { return dir_.isValid() && QFile::exists(exe_); }
    // The tool's folder (<tmp>/EXE).
    std::string folder() const { return exeDir_.toStdString(); }
    std::string path(const std::string& name) const { return folder() + "/" + name; }

    // "MOD:", "OPE:", "FIL:" and, when given, "VER:" lines (CR LF).
    void writeSetup(const std::string& model, const std::string& operation, const std::string& file,
                    std::optional<int> firmware = std::nullopt)
    {
        std::string s = "MOD:" + model + "\r\nOPE:" + operation + "\r\nFIL:" + file + "\r\n";
        if (firmware)
            s += "VER:" + std::to_string(*firmware) + "\r\n";
        writeFile("progtranslator_setup.txt", s);
    }

    void writeFile(const std::string& name, const std::string& bytes)
    {
        QFile f(QString::fromStdString(path(name)));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    bool exists(const std::string& name) const { return QFile::exists(QString::fromStdString(path(name))); }

    // The file's bytes; empty when it does not exist.
    std::string readFile(const std::string& name) const
    {
        QFile f(QString::fromStdString(path(name)));
        if (!f.open(QIODevice::ReadOnly))
            return std::string();
        return f.readAll().toStdString();
    }

    // Runs the tool to its end. False when it could not start, did not end
    // within the time limit (it is then killed) or crashed.
    bool run(int timeoutMs = 60000)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir_.path());
        p.setProgram(exe_);
        p.start();
        if (!p.waitForStarted(10000))
            return false;
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(5000);
            return false;
        }
        exitCode_ = p.exitCode();
        return p.exitStatus() == QProcess::NormalExit;
    }
    int exitCode() const { return exitCode_; }

    // Compiles a program: setup, Program.prg, run; CompileOut.txt.
    std::string compile(const std::string& model, const std::string& program,
                        std::optional<int> firmware = std::nullopt)
    {
        writeSetup(model, "COMPILE", "Program.prg", firmware);
        writeFile("Program.prg", program);
        if (!run())
            return "<tool did not end normally>";
        return readFile("CompileOut.txt");
    }

    // Decompiles compiled lines: setup, UploadOut.txt, run; DecompileOut.prg.
    std::string decompile(const std::string& model, const std::string& compiled,
                          std::optional<int> firmware = std::nullopt)
    {
        writeSetup(model, "DECOMPILE", "UploadOut.txt", firmware);
        writeFile("UploadOut.txt", compiled);
        if (!run())
            return "<tool did not end normally>";
        return readFile("DecompileOut.prg");
    }

private:
    QTemporaryDir dir_;
    QString exeDir_;
    QString exe_;
    int exitCode_ = -1;
};

// The three-line failure text of a compile.
inline std::string failedCompile(const std::string& message, int line)
{
    return "Failed Compile!\r\n" + message + "\r\nLine: " + std::to_string(line) + "\r\n";
}

}  // namespace kinovar::test
