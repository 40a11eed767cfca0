/*
 * Turns the setup file into settings in two steps. Parsing copies the values as text and judges
 * nothing; checking then converts the numbers and stops at the first bad value with a reason that
 * quotes it. The download file name has its own check, because only a download needs one and it
 * has to look at the disk.
 */
#include "progtransfer/transfersetup.h"

#include "common/files/textfile.h"
#include "common/files/toolsetup.h"
#include "common/util/numtext.h"

#include <QFileInfo>

#include <algorithm>
#include <cctype>

namespace kinovar::transfer {

TransferSetup parseTransferSetup(const ToolSetupFile& file)
{
    TransferSetup s;
    // Keys matched by no branch are skipped without an error, and number texts are kept
    // unconverted so that a later message can show exactly what was written.
    for (const auto& [key, value] : file.entries()) {
        if (key == "LIN") {
            s.lines = value;
        } else if (key == "POR") {
            s.port = value;
        } else if (key == "BAU") {
            s.baud = value;
        } else if (key == "DEV") {
            s.deviceAddress = value;
        } else if (key == "IPA") {
            s.deviceIp = value;
        } else if (key == "FIL") {
            s.toolFile = value;
        } else if (key == "MOD") {
            s.modelName = value;
        } else if (key == "OPE") {
            if (value == "DOWNLOAD")
                s.operation = Operation::Download;
            else if (value == "UPLOAD")
                s.operation = Operation::Upload;
            else if (value == "CLEAR")
                s.operation = Operation::Clear;
        } else if (key == "COM") {
            if (value == "USB")
                s.link = LinkKind::Usb;
            else if (value == "SERIAL")
                s.link = LinkKind::Serial;
            else if (value == "ETHERNET")
                s.link = LinkKind::Ethernet;
        }
    }
    return s;
}

namespace {

// A whole number, blanks allowed before it (some GUIs write one after the
// colon) and after it.
std::optional<int32_t> wholeNumber(const std::string& text)
{
    size_t b = 0;
    size_t e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    // Only outer blanks are cut: " 9600 " is parsed as "9600", while a blank between digits is
    // left for the parser to judge. Text made of blanks alone becomes an empty view.
    return parseInt32(std::string_view(text).substr(b, e - b));
}

bool twoDigits(const std::string& s)
{
    // The size is tested first, so both index reads stay inside the string. The casts are needed
    // because std::isdigit is undefined for negative values.
    return s.size() == 2 && std::isdigit(static_cast<unsigned char>(s[0]))
        && std::isdigit(static_cast<unsigned char>(s[1]));
}

SetupCheck fail(std::string why) { return SetupCheck{std::nullopt, std::move(why)}; }

}  // namespace

SetupCheck checkTransferSetup(const TransferSetup& s)
{
    // The text fields and the two choices are copied unconditionally. The port and baud rate are
    // filled only for the links that use them and otherwise stay 0.
    TransferSettings t;
    t.operation = s.operation;
    t.link = s.link;
    t.deviceAddress = s.deviceAddress;
    t.deviceIp = s.deviceIp;
    t.toolFile = s.toolFile;
    t.modelName = s.modelName;

    const auto lines = wholeNumber(s.lines);
    // The optional is tested before it is dereferenced. From here on programLines is at least 1.
    if (!lines || *lines < 1)
        return fail("Invalid program memory size LIN:" + s.lines
                    + " (a whole number of lines from 1 is needed)");
    t.programLines = *lines;

    if (s.link == LinkKind::Serial) {
        const auto port = wholeNumber(s.port);
        if (!port || *port < 1 || *port > 15)
            return fail("Invalid serial port number POR:" + s.port + " (1 to 15)");
        t.port = *port;
        const auto baud = wholeNumber(s.baud);
        if (!baud || *baud < 1)
            return fail("Invalid baud rate BAU:" + s.baud);
        t.baud = *baud;
        if (!twoDigits(s.deviceAddress))
            return fail("Invalid device ID DEV:" + s.deviceAddress + " (two digits)");
    } else if (s.link == LinkKind::Ethernet) {
        const auto port = wholeNumber(s.port);
        if (!port || *port < 1 || *port > 65535)
            return fail("Invalid TCP port POR:" + s.port + " (1 to 65535)");
        t.port = *port;
        if (s.deviceIp.empty())
            return fail("No IP address (IPA:)");
    }
    return SetupCheck{t, {}};
}

// The tests on the name's text come first, so a name with a folder part or a wildcard is refused
// before the disk is touched.
std::string checkDownloadFileName(const std::string& name, const std::string& toolFolder)
{
    if (name.empty())
        return "No file name!";
    if (name.find_first_of("*?[") != std::string::npos)
        return "Invalid file name FIL:" + name + " (no wildcards)";
    // Also refuses a colon, which on Windows could name a drive, and the two dot names, which are
    // folders although they hold no separator.
    if (name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..")
        return "Invalid file name FIL:" + name + " (a file in the tool folder is needed)";
    const std::string path = toolFolder + "/" + name;
    if (!fileExists(path))
        return "File " + path + " does not exist!";
    // A link in the folder that leads elsewhere is refused too.
    const QFileInfo file(QString::fromStdString(path));
    const QString folder = QFileInfo(QString::fromStdString(toolFolder)).canonicalFilePath();
    // Both sides are canonical, so a tool folder that is itself reached through a link still
    // matches. A link in "/tool" pointing to "/data/a.txt" resolves to the folder "/data" and is
    // refused. The existence test has to come earlier, since Qt gives an empty canonical path for
    // a missing file.
    if (file.canonicalPath() != folder)
        return "Invalid file name FIL:" + name + " (a file in the tool folder is needed)";
    return {};
}

}  // namespace kinovar::transfer
