#include "common/files/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kinovar {

std::vector<std::string> splitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(bytes.substr(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.emplace_back(bytes.substr(start));
    return lines;
}

std::optional<std::string> readFileBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read straight into the string that is returned: a big file is held
    // once, not once in a QByteArray and again in its copy. A file that
    // grows while it is read keeps what was there at the start, one that
    // shrinks what is left.
    std::string data;
    const qint64 size = f.size();
    if (size > 0) {
        data.resize(static_cast<size_t>(size));
        qint64 done = 0;
        while (done < size) {
            const qint64 got = f.read(data.data() + done, size - done);
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                break;
            done += got;
        }
        data.resize(static_cast<size_t>(done));
    } else {
        // No size known (a device or a pipe): read what comes.
        const QByteArray all = f.readAll();
        data.assign(all.constData(), static_cast<size_t>(all.size()));
    }
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

std::optional<std::vector<std::string>> readTextLines(const std::string& path)
{
    auto bytes = readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return splitLines(*bytes);
}

bool writeFileBytes(const std::string& path, std::string_view bytes)
{
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool writeTextLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string out;
    size_t total = 0;
    for (const auto& l : lines)
        total += l.size() + 2;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return writeFileBytes(path, out);
}

bool fileExists(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).isFile();
}

}  // namespace kinovar
