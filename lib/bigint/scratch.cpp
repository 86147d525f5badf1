#include "bigint/scratch.h"

#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_SCRATCH_PER_FRAME 1
#endif

namespace quorvel::cells {

namespace {

#if defined(QUORVEL_SCRATCH_PER_FRAME)
// Under AddressSanitizer every frame is a heap block of its own, so that a routine that
// oversteps its slice is caught.
struct Arena {
    std::vector<std::unique_ptr<cell_t[]>> frames;
};
thread_local Arena arena;
#else
// Blocks never move once allocated; the blocks above the current one are free.
struct Arena {
    struct Block {
        std::unique_ptr<cell_t[]> memory;
        std::size_t size;
    };
    std::vector<Block> blocks;
    std::size_t current = 0;
    std::size_t offset = 0;

    cell_t* take(std::size_t cells) {
        if (cells == 0) cells = 1;
        for (;;) {
            if (current < blocks.size() && blocks[current].size - offset >= cells) {
                cell_t* p = blocks[current].memory.get() + offset;
                offset += cells;
                return p;
            }
            std::size_t next = blocks.empty() ? 0 : current + 1;
            if (next < blocks.size() && blocks[next].size < cells) {
                blocks.resize(next);  // too small and free: replace it below
            }
            if (next == blocks.size()) {
                std::size_t size = blocks.empty() ? std::size_t{1} << 15 : blocks.back().size * 2;
                if (size < cells) size = cells;
                blocks.push_back({std::make_unique_for_overwrite<cell_t[]>(size), size});
            }
            current = next;
            offset = 0;
        }
    }
};
thread_local Arena arena;
#endif

}  // namespace

#if defined(QUORVEL_SCRATCH_PER_FRAME)
ScratchFrame::ScratchFrame(std::size_t cells) : savedBlock_(arena.frames.size()), savedOffset_(0) {
    arena.frames.push_back(std::make_unique<cell_t[]>(cells == 0 ? 1 : cells));
    data_ = arena.frames.back().get();
}
ScratchFrame::~ScratchFrame() { arena.frames.resize(savedBlock_); }
#else
ScratchFrame::ScratchFrame(std::size_t cells) : savedBlock_(arena.current), savedOffset_(arena.offset) {
    data_ = arena.take(cells);
}
ScratchFrame::~ScratchFrame() {
    arena.current = savedBlock_;
    arena.offset = savedOffset_;
}
#endif

}  // namespace quorvel::cells
