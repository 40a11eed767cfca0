/*
 * Decides line by line what an upload reads and when it ends, without doing any exchange itself.
 * The caller sends command(), passes the reply to accept() and repeats until the sequence is done.
 * accept returns a line to keep, or nothing when the reply only steers the reading, and moves
 * line_ for the next command. A failure also ends the sequence but leaves its reason in error_.
 */
#include "progtransfer/uploadplan.h"

namespace kinovar::transfer {

UploadSequence::UploadSequence(const ModelRules& rules, bool overTcp, int programLines)
    : rules_(rules), overTcp_(overTcp), limit_(programLines < 0 ? 0 : programLines)
{
    // A limit of zero, which a negative line count also becomes, ends the sequence before any
    // command is sent.
    done_ = limit_ == 0;
}

std::string UploadSequence::command() const { return "SA" + std::to_string(line_); }

void UploadSequence::advance(int64_t next)
{
    line_ = next;
    if (line_ >= limit_)
        done_ = true;
}

std::optional<std::string> UploadSequence::fail(std::string why)
{
    error_ = std::move(why);
    done_ = true;
    return std::nullopt;
}

std::optional<std::string> UploadSequence::acceptText(const std::string& reply, int64_t n)
{
    switch (check_) {
    case EmptyCheck::None:
        if (!reply.empty()) {
            advance(n + 1);
            return reply;
        }
        // The last line of the memory has no next line to ask, so its empty reply is kept and ends
        // the upload.
        if (n + 1 >= limit_) {
            done_ = true;
            return reply;
        }
        // Is this the end? The next line tells.
        check_ = EmptyCheck::ReadingNext;
        emptyLine_ = n;
        line_ = n + 1;
        return std::nullopt;
    case EmptyCheck::ReadingNext:
        if (reply.empty()) {
            // The end: the empty line is written, the one after it is not.
            check_ = EmptyCheck::None;
            done_ = true;
            return std::string();
        }
        check_ = EmptyCheck::ReadingAgain;
        line_ = emptyLine_;
        return std::nullopt;
    case EmptyCheck::ReadingAgain:
        if (reply.empty())
            return fail("Empty line inside the program! Command: SA" + std::to_string(n));
        // The first reply was lost: go on from here.
        check_ = EmptyCheck::None;
        advance(n + 1);
        return reply;
    }
    return std::nullopt;
}

std::optional<std::string> UploadSequence::accept(const std::string& reply, bool nulEnded)
{
    if (done_)
        return std::nullopt;
    ++read_;
    const int64_t n = line_;

    // A text reply beginning with "?" refuses the read; records are bytes.
    const bool textReplies = overTcp_ || rules_.uploadEnd == UploadEnd::EmptyReply;
    if (textReplies && !reply.empty() && reply[0] == '?')
        return fail("Command refused: SA" + std::to_string(n) + " Reply: " + reply);

    if (overTcp_) {
        // A reply's length counts its closing NUL, as the controller sends it.
        const size_t length = reply.size() + (nulEnded ? 1 : 0);
        // "5" closed by a NUL counts as 2 and is kept, while a bare "5" counts as 1 and ends the
        // upload without being kept.
        if (length < 2) {
            done_ = true;
            return std::nullopt;
        }
        std::string text = reply;
        if (!text.empty() && text.back() == '\0')
            text.pop_back();
        advance(n + 1);
        return text;
    }

    const bool endRecord = reply == kEndRecord || reply == kBlankLine;
    switch (rules_.uploadEnd) {
    case UploadEnd::EmptyReply:
        return acceptText(reply, n);
    case UploadEnd::RecordMarker:
        if (endRecord)
            done_ = true;
        else
            advance(n + 1);
        // The end marker is returned like any other record, so it becomes the upload's last line.
        return reply;
    case UploadEnd::Blocks: {
        std::optional<std::string> out;
        // Records 0 to 35 are read but not returned, and an end marker among them is ignored.
        if (n >= kBlockHeadLines)
            out = reply;
        if (n >= kBlockHeadLines && (reply.starts_with("XX") || endRecord)) {
            int64_t next = -1;
            for (const int start : kBlockStarts)
                if (n < start) {
                    next = start;
                    break;
                }
            if (next < 0)
                done_ = true;
            else
                advance(next);
        } else {
            advance(n + 1);
        }
        return out;
    }
    }
    return std::nullopt;
}

}  // namespace kinovar::transfer
