// qeltool fleet's table and JSON report at the end of a run.

#include "FleetRun.h"

#include "Commands.h"
#include "NetTransfer.h"

#include "core/common/Language.h"
#include "core/text/Cp932.h"
#include "core/text/Printable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qeltool {

namespace {

using Json = nlohmann::ordered_json;

// Display widths: UTF-8 characters (Linux) or bytes (cp932 on Windows).
std::size_t width(const std::string& text) {
#ifdef _WIN32
    return text.size();
#else
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), i.e. characters: "日本" is
        // 6 bytes but width 2.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
#endif
}

std::string padded(const std::string& text, std::size_t to, bool right = false) {
    const std::size_t w = width(text);
    // Text already as wide as `to` gets no padding; `right` puts the padding first so that numbers
    // line up on the right.
    const std::string pad(to > w ? to - w : 0, ' ');
    return right ? pad + text : text + pad;
}

// A name as UTF-8 for the JSON report (cp932 from a Windows HOSTS file).
std::string utf8Of(const std::string& text) {
#ifdef _WIN32
    std::string out;
    // Falls back to the original bytes when they are not valid cp932.
    return qel::text::cp932ToUtf8(text, out) ? out : text;
#else
    return text;
#endif
}

} // namespace

// A printer's name from the HOSTS file as a terminal may show it: control
// characters replaced (UTF-8 here; a Windows HOSTS file is cp932, whose
// control bytes the parser refuses).
std::string shownName(const std::string& text) {
#ifdef _WIN32
    return text;
#else
    return qel::text::ReplaceControls(text);
#endif
}

std::string secondsText(double seconds) {
    char text[32];
    // Two decimals, so 1.5 becomes "1.50".
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

std::string FleetTable(const FleetArgs& args, const FleetPrinters& printers) {
    // send-params adds the verification before the message.
    const bool verify = args.action == FleetAction::SendParams;
    // Columns are printer, name, result, bytes and seconds, then "verify" for send-params, and the
    // message always last.
    std::vector<std::string> heads = {"printer", "name", "result", "bytes", "seconds"};
    if (verify) {
        heads.emplace_back("verify");
    }
    heads.emplace_back("message");
    std::vector<std::vector<std::string>> rows;
    for (const auto& p : printers) {
        std::vector<std::string> row = {p->host.host, shownName(p->host.name),
                                        resultText(p->result), std::to_string(p->bytes.load()),
                                        secondsText(p->seconds)};
        if (verify) {
            // An empty verification result is shown as "not sent".
            row.push_back(p->verify.empty() ? "not sent" : p->verify);
        }
        row.push_back(qel::text::ReplaceControls(p->message));
        rows.push_back(std::move(row));
    }
    // Each column is as wide as its widest cell, the heading included.
    std::vector<std::size_t> widths;
    for (std::size_t c = 0; c < heads.size(); ++c) {
        std::size_t w = width(heads[c]);
        for (const auto& row : rows) {
            w = std::max(w, width(row[c]));
        }
        widths.push_back(w);
    }
    auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // Columns 3 and 4 (bytes and seconds) are right-aligned in both layouts, because
            // "verify" comes after them.
            const bool number = c == 3 || c == 4;
            if (c + 1 == cells.size()) {
                out += cells[c]; // the message: no padding at the end of a line
            } else {
                out += padded(cells[c], widths[c], number) + "  ";
            }
        }
        // An empty message would leave the last column's separator at the end of the line, so
        // trailing spaces are cut.
        while (!out.empty() && out.back() == ' ') {
            out.pop_back();
        }
        return out + "\n";
    };
    std::string out = line(heads);
    for (const auto& row : rows) {
        out += line(row);
    }
    return out;
}

std::string FleetJson(const FleetArgs& args, const FleetPrinters& printers, int exitCode) {
    Json entries = Json::array();
    // One count per FleetResult, indexed by the result's integer value.
    int counts[6] = {};
    for (const auto& p : printers) {
        ++counts[static_cast<int>(p->result)];
        Json entry = {{"printer", utf8Of(p->host.host)},
                      {"name", utf8Of(p->host.name)},
                      {"line", p->host.line},
                      {"result", resultText(p->result)},
                      {"bytes", p->bytes.load()},
                      {"seconds", std::round(p->seconds * 1000.0) / 1000.0},
                      {"message", p->message}};
        if (args.action == FleetAction::Get) {
            entry["local"] = utf8Of(p->localPath);
        }
        if (args.action == FleetAction::SendParams) {
            entry["verify"] = p->verify.empty() ? "not sent" : p->verify;
            // Without a backup the JSON holds null rather than an empty string.
            entry["backup"] = p->backup.empty() ? Json(nullptr) : Json(p->backup);
            entry["changes"] = p->changes;
            entry["change_lines"] = p->changeLines;
            entry["read_back_differences"] = p->readBackLines;
        }
        entries.push_back(std::move(entry));
    }
    const char* command = args.action == FleetAction::Put          ? "put"
                          : args.action == FleetAction::DateTime   ? "datetime"
                          : args.action == FleetAction::SendParams ? "send-params"
                                                                   : "get";
    Json out = {{"command", command}};
    // send-params names the image it sent, put and get name the remote file, and datetime names
    // neither.
    if (args.action == FleetAction::SendParams) {
        out["image"] = args.local;
    } else if (args.action != FleetAction::DateTime) {
        out["remote"] = args.remote;
    }
    out["exit_code"] = exitCode;
    out["done"] = counts[static_cast<int>(FleetResult::Done)];
    // "failed" adds timed-out printers to the failed ones; a printer still running is in none of
    // the summary counts.
    out["failed"] = counts[static_cast<int>(FleetResult::Failed)] +
                    counts[static_cast<int>(FleetResult::TimedOut)];
    out["cancelled"] = counts[static_cast<int>(FleetResult::Cancelled)];
    out["not_started"] = counts[static_cast<int>(FleetResult::Waiting)];
    out["printers"] = std::move(entries);
    // Indented by two spaces, non-ASCII characters kept as UTF-8, and invalid UTF-8 replaced
    // instead of making dump throw.
    return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

int FleetFinish(const FleetArgs& args, const FleetPrinters& printers) {
    bool anyFailed = false;
    for (const auto& p : printers) {
        // Any result other than Done counts, so a cancelled or never-started printer also makes
        // the run fail.
        anyFailed = anyFailed || p->result != FleetResult::Done;
    }
    // An interruption takes precedence: the run exits as cancelled even when every printer
    // finished.
    int exitCode = interrupted() ? kExitCancelled : anyFailed ? kExitFailed : 0;
    const std::string text = FleetTable(args, printers);
    // When the JSON goes to standard output, the table goes to standard error instead, so standard
    // output holds only the JSON.
    if (args.json == "-") {
        writeErr(text); // standard output carries the report
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    if (!args.json.empty()) {
        std::string error;
        // A failed JSON write turns a success into the failure code but leaves the cancelled and
        // failed codes as they are.
        if (!writeOutputFile(args.json, FleetJson(args, printers, exitCode), &error)) {
            writeErr(args.json + ": " + error + "\n");
            if (exitCode == 0) {
                exitCode = kExitFailed;
            }
        }
    }
    // The cancellation note comes last, after the table and the report.
    if (exitCode == kExitCancelled) {
        writeErr(qel::pickText(args.language, "中止しました", "Cancelled.") + std::string("\n"));
    }
    return exitCode;
}

} // namespace qeltool
