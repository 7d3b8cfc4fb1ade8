// speed-dial list, set and clear.
#include "book_session.h"
#include "commands.h"
#include "errors.h"
#include "file_locations.h"
#include "speed_dial_view.h"

namespace ruxcli {

// Needs no address book: the session only carries the speed-dial table, which has to be loaded
// before its slots are read. A missing file is no error; it changes the heading or the "exists"
// field, and the slots are listed all the same.
int RunSpeedDialList(const Arguments& args, std::ostream& out) {
    BookSession book;
    const bool exists = LoadSpeedDialFile(book.Handle());
    const std::vector<SpeedDialSlot> slots = ReadSpeedDialSlots(book.Handle());
    if (args.Has("json")) {
        Json json = Json::object();
        json["schema"] = 1;
        PutText(json, "speed_dial_file", SpeedDialFilePath());
        json["exists"] = exists;
        json["slots"] = SpeedDialSlotsJson(slots);
        PrintJson(out, json);
        return kExitSuccess;
    }
    out << "speed-dial file " << SpeedDialFilePath() << (exists ? ":\n" : " (not there yet):\n");
    PrintSpeedDialSlots(out, slots);
    return kExitSuccess;
}

int RunSpeedDialSet(const Arguments& args, std::ostream& out) {
    const std::string& path = args.Positionals()[0];
    const uint32_t slot = ParseNumber(args.Positionals()[1], "the slot");
    // Both options given, or neither, make the two sides equal, so exactly one gets past this
    // test. That is why the else branch below may dereference "to-group" unchecked.
    if (args.Has("to") == args.Has("to-group")) {
        throw UsageError("speed-dial set takes one of --to and --to-group");
    }
    SelectDialData entry{};
    if (const auto to = args.Value("to")) {
        entry = {ParseNumber(*to, "--to"), RUXEL_KIND_ADDRESS};
    } else {
        entry = {ParseNumber(*args.Value("to-group"), "--to-group"), RUXEL_KIND_GROUP};
    }

    BookSession book;
    book.Load(path, true);
    // The stored table has to be in the session before one slot changes, since the save below
    // writes the session's table to the file.
    LoadSpeedDialFile(book.Handle());
    CheckStatus(ruxelSetSpeedDialFromIndexData(book.Handle(), slot, &entry),
                "cannot fill speed-dial slot " + std::to_string(slot));
    CheckStatus(ruxelSaveSpeedDial(book.Handle()), "cannot save", SpeedDialFilePath());
    // The count is asked of the table because a group entry can stand for more than one address.
    int32_t count = 0;
    CheckStatus(ruxelGetSpeedDialDataNum(book.Handle(), slot, &count), "cannot read the slot");
    out << "speed-dial slot " << slot << " holds "
        << (entry.Kind == RUXEL_KIND_GROUP ? "group " : "address ") << entry.Index << " of " << path
        << " (" << count << (count == 1 ? " address" : " addresses") << ")\n";
    return kExitSuccess;
}

// Takes only a slot number and loads no address book, as emptying a slot needs no entry to look
// up.
int RunSpeedDialClear(const Arguments& args, std::ostream& out) {
    const uint32_t slot = ParseNumber(args.Positionals()[0], "the slot");
    BookSession book;
    LoadSpeedDialFile(book.Handle());
    CheckStatus(ruxelDeleteSpeedDial(book.Handle(), slot),
                "cannot empty speed-dial slot " + std::to_string(slot));
    CheckStatus(ruxelSaveSpeedDial(book.Handle()), "cannot save", SpeedDialFilePath());
    out << "speed-dial slot " << slot << " is empty\n";
    return kExitSuccess;
}

}  // namespace ruxcli
