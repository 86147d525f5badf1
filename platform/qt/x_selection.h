// Reading an X11 selection (CLIPBOARD or PRIMARY) of another program over a connection of our
// own.
//
// Qt's clipboard answers a request for another program's data by waiting up to five seconds
// for each transfer, on the GUI thread, and reads every transfer whole. This reader asks the
// owner itself, with a deadline for every wait: a target list or data that does not come in
// time is reported as such, and the request is abandoned (its window kept a while, so that a
// late answer goes nowhere). Data larger than a limit the caller gives is refused without
// being read whole: the size of each property is learned before its octets are fetched, the
// fetch takes exactly that many, and an incremental (INCR) transfer is stopped as soon as the
// octets received would pass the limit.
//
// Every read belongs to one owner. The reader follows the changes of each selection's owner
// (XFixes selection events: another program copying, this program copying, the owner's window
// or client going away) and numbers them; a listing reports the number it was made under, and
// a read given that number fails with ownerChanged when the owner changed since, or changes
// before the read has ended. Nothing of one owner is ever taken as another's.
//
// An incremental transfer that the reader gives up (too large, or its owner stopped or changed)
// is drained: each part that still comes is deleted unread, so that the owner finishes it. An
// owner that serves one transfer at a time (xclip) answers no other request, of this program
// or any other, until then. A request whose answer comes only after the reader gave up is such
// a transfer too: a late incremental answer is drained from its start, a late plain one is
// deleted. A thread of the reader's own drains while no call is under way, and a new request
// to the same owner waits until its drains have ended.
//
// Whatever an owner writes, a read holds at most its limit and one piece of a property
// (maxPieceOctets) at a time: properties are fetched a piece at a time, and of the property
// that announces an incremental transfer only the first item (the announced size) is read.
//
// The reader has its own connection; its calls may come from any thread, one at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace platform {

class XSelectionReader {
public:
    using Clock = std::chrono::steady_clock;

    enum class Selection { clipboard, primary };
    enum class Status { ok, absent, tooLarge, timedOut, ownerChanged };
    // The owner a listing was made under: the count of owner changes the reader had seen.
    using Ownership = std::uint64_t;

    struct Targets {
        Status status = Status::absent;
        Ownership owner = 0;
        // Distinct target names in the owner's order: the text targets the reader knows
        // (textTargets) wherever they stand in the list, the others up to maxNamedTargets.
        std::vector<std::string> names;
    };
    struct Data {
        Status status = Status::absent;
        std::vector<std::uint8_t> octets;  // with ok: all of the data
        std::uint32_t type = 0;            // with ok: the property type of the answer
        int format = 0;                    // with ok: its item size in bits (8, 16 or 32)
    };

    // Text targets, best first: UTF-8, then Latin-1.
    static const std::vector<std::string>& textTargets();
    // The most targets a listing names besides the text targets; the rest of a longer list is
    // passed over.
    static constexpr std::size_t maxNamedTargets = 128;
    // The most octets of a target list that are read (a million targets); a longer list is
    // cut there.
    static constexpr std::size_t maxTargetListOctets = std::size_t{4} << 20;
    // An incremental transfer that keeps moving may go on past the deadline: each part that
    // arrives gives the next one as long as the first answer had, up to this many times that
    // span in all.
    static constexpr int maxTransferSpans = 10;
    // A drained transfer is given up for good past this many octets.
    static constexpr std::uint64_t maxDrainOctets = std::uint64_t{1} << 30;
    // The most octets of a property one fetch takes; a longer property is read in such pieces.
    static constexpr std::size_t maxPieceOctets = std::size_t{1} << 20;
    // The names of atoms are remembered up to about this many, and this many octets of them;
    // past either the remembered ones are forgotten.
    static constexpr std::size_t maxKnownNames = 4096;
    static constexpr std::size_t maxKnownNameOctets = std::size_t{1} << 20;

    // A reader on the display named in DISPLAY; null when it cannot be reached.
    static std::unique_ptr<XSelectionReader> connect();
    ~XSelectionReader();
    XSelectionReader(const XSelectionReader&) = delete;
    XSelectionReader& operator=(const XSelectionReader&) = delete;

    // The targets the selection's owner offers, and the owner they belong to: absent when the
    // selection has no owner or the owner refuses, timedOut when its answer did not come before
    // the deadline, ownerChanged when the owner changed while it was asked.
    Targets targets(Selection selection, Clock::time_point deadline);
    // The data of one target of the owner a listing was made under: ok with the octets when
    // they came whole and hold at most limit octets; tooLarge when they hold more (read no
    // further); ownerChanged when the owner is no longer that one or changed before the end;
    // absent when the owner refuses, the answer is malformed or the connection broke;
    // timedOut when the owner did not answer (or, for INCR, stopped) in time.
    Data read(Selection selection, const std::string& target, Ownership owner, std::size_t limit,
              Clock::time_point deadline);

    // The number of owner changes seen so far, the incremental transfers still draining, and
    // the octets of the atom names remembered (for tests).
    Ownership ownership(Selection selection);
    std::size_t draining();
    std::size_t rememberedNameOctets();

private:
    XSelectionReader(xcb_connection_t* connection, std::uint32_t root);
    static int index(Selection selection) { return selection == Selection::clipboard ? 0 : 1; }
    std::uint32_t atom(const std::string& name, bool onlyIfExists);
    struct Free {
        void operator()(void* p) const;
    };
    using Event = std::unique_ptr<void, Free>;  // an xcb event
    // Takes every event and drained part's size that has come, and returns only when xcb holds
    // none of them any more: nothing already read waits for the socket to wake somebody.
    void pump();
    // One event: owner changes are counted, events of the request window kept, the parts of
    // drained transfers deleted, late answers to abandoned requests drained or deleted.
    void handle(Event event);
    // The sizes of drained parts that have come, oldest first: an empty part ends its transfer.
    void takeDrainSizes();
    // Deletes what a drained transfer's window holds now, learning its size first.
    void drainPart(std::uint32_t window);
    // The one wait of the reader: pumps until ready() holds (true), or the deadline passes or the
    // connection breaks (false). It sleeps on the socket only when xcb holds nothing unread.
    template <class Ready>
    bool await(Ready ready, Clock::time_point deadline);
    // The background thread: drains while no call is under way.
    void pumpWhileIdle();
    // A round trip that brings the owner-change count up to the server's present, and tells the
    // owner's window (XCB_WINDOW_NONE for none): timedOut when the server did not answer in
    // time, absent when the connection broke.
    Status sync(Selection selection, Clock::time_point deadline, std::uint32_t* owner);
    // ok while the selection's owner is still the one of `owner`, else ownerChanged (or the
    // failure of the round trip).
    Status ownerCheck(Selection selection, Ownership owner, Clock::time_point deadline);
    // The names of atoms, each asked once and remembered within bounds.
    std::vector<std::string> names(const std::vector<std::uint32_t>& atoms, Clock::time_point deadline);
    // The text targets' names, known without asking.
    void rememberTextTargets();

    struct Call;
    // The next event of the request window, waiting until the deadline; null when none came,
    // the selection's owner changed or the connection broke.
    Event next(Clock::time_point deadline);
    // The reply of a request, waiting until the deadline; null when none came in time (it is
    // then discarded), the request failed or the connection broke.
    void* reply(unsigned int sequence, Clock::time_point deadline);

    Data transfer(Selection selection, Ownership owner, std::uint32_t target, std::size_t limit, bool cut,
                  Clock::time_point deadline);

    xcb_connection_t* connection_;
    std::uint32_t root_;
    std::uint32_t selections_[2];
    std::uint32_t targets_;
    std::uint32_t incr_;
    std::uint32_t property_;
    std::vector<std::uint32_t> textAtoms_;   // textTargets() as atoms (0 for one unknown)
    std::uint8_t fixesEvent_ = 0;            // the XFixes selection event, 0 without XFixes
    std::uint32_t lastOwner_[2] = {0, 0};    // without XFixes: owner windows compared instead
    Ownership changes_[2] = {0, 0};
    std::uint32_t watched_ = 0;              // the window of the request under way
    int watchedSelection_ = 0;               // its selection
    Ownership watchedOwner_ = 0;             // and the owner it was made of
    std::deque<Event> events_;               // its events, oldest first
    // The requestor window of a request given up before its end, and whom it asked.
    struct Abandoned {
        std::uint32_t window;
        int selection;
        Ownership owner;
    };
    std::deque<Abandoned> abandoned_;        // oldest first
    std::unordered_map<std::uint32_t, std::string> atomNames_;
    std::size_t knownNameOctets_ = 0;        // the octets of the names in atomNames_
    // A given-up incremental transfer whose parts are deleted as they come, by window.
    struct Drain {
        int selection;
        Ownership owner;
        std::uint64_t octets = 0;  // deleted so far
        bool answer = false;       // a late answer: the first size is of the answer itself
    };
    std::unordered_map<std::uint32_t, Drain> drains_;
    // The size requests of drained parts in the order asked (sequence, window): their replies
    // come in that order.
    std::deque<std::pair<unsigned int, std::uint32_t>> drainSizes_;
    // Destroys an abandoned window and forgets it.
    void dropWindow(std::uint32_t window);

    std::mutex mutex_;  // held by each call and by the background thread's pumping
    int wake_[2] = {-1, -1};
    bool stopping_ = false;
    std::thread pumper_;
};

}  // namespace platform
