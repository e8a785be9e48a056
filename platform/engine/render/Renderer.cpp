/*
 * Collects quads, callbacks, clips and render-target groups as commands during a frame, then turns
 * them into as few GL draws as their order allows. A clip or target command owns queues of its
 * own, so what is submitted inside a group sorts within that group, while the command itself sorts
 * in the enclosing queue. A flush flattens the queues recursively into one linear list of ops,
 * gives each draw its range in a single vertex buffer, uploads and executes. Callers go through
 * beginFrame, submissions with properly nested begin and end calls, then endFrame. Without a GL
 * context the batches are still built and counted, but nothing is drawn.
 */
#include "engine/render/Renderer.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/render/GLContext.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace engine {

// Static, so the number is shared by all renderers; beginFrame raises it, an extra flush does not.
uint64_t Renderer::frameSerial_ = 0;

// Queue 0 is the root that flush starts from. It stays at the bottom of queueStack_ for the
// renderer's whole life, which is why resetCommands shrinks the stack to one entry instead of
// emptying it.
Renderer::Renderer() {
    queues_.emplace_back();
    queuesUsed_ = 1;
    queueStack_.push_back(0);
}

Renderer::~Renderer() {
    // Buffer names mean something only in the context that made them. With another one current,
    // the same numbers could belong to someone else's buffers, so they are left alone.
    if (GLContext::isCurrentId(buffersContext_)) {
        glDeleteBuffers(1, &vertexBuffer_);
        glDeleteBuffers(1, &indexBuffer_);
    }
}

// --- submitting ---------------------------------------------------------------------------------------------------

uint32_t Renderer::newQueue() {
    // Queues are handed out by index and reused after resetCommands rewinds queuesUsed_, so their
    // vectors keep their capacity from frame to frame. Growing queues_ can move its elements: hold
    // an index, not a reference, across this call.
    if (queuesUsed_ == queues_.size()) {
        queues_.emplace_back();
    }
    return queuesUsed_++;
}

uint32_t Renderer::push(Command&& command) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // The submission number decides between commands of equal z when a queue is sorted.
    command.order = nextOrder_++;
    auto index = static_cast<uint32_t>(commands_.size());
    Queue& queue = currentQueue();
    // Comparing with the previous command is enough to notice that a sort is needed. Submitting z
    // 0, 0, 1 leaves the queue in order; 0, 1, 0 clears the flag at the third command.
    if (!queue.commands.empty() && command.z < commands_[queue.commands.back()].z) {
        queue.inOrder = false;
    }
    commands_.push_back(std::move(command));
    queue.commands.push_back(index);
    return index;
}

// Reserves room for the quads and returns where to write them, or null for a count of 0. Fill them
// in before submitting anything else, since the next submission may grow quads_ and move its
// storage.
Quad* Renderer::allocateQuads(float globalZ, Texture2D* texture, GLProgramState* state, const BlendFunc& blend,
                              size_t count) {
    if (count == 0) {
        return nullptr;
    }
    // Resolved before the comparison below, so that two submissions with a null state can still
    // share a command.
    if (state == nullptr) {
        state = GLProgramState::getBuiltin(texture != nullptr ? GLProgram::Builtin::PositionTextureColor_noMVP
                                                              : GLProgram::Builtin::PositionColor_noMVP);
    }
    auto first = static_cast<uint32_t>(quads_.size());
    quads_.resize(quads_.size() + count);
    // A submission in the same state right after the previous one extends its command: sprites of one sheet
    // then cost no command (and no retain) each.
    const Queue& queue = currentQueue();
    // The newest command of this queue must also be the newest overall. Its quads then end exactly
    // where the new ones begin, and one range covers both: a command with first 10 and count 1
    // that gains 3 quads covers 10 to 13.
    if (!queue.commands.empty() && queue.commands.back() + 1 == commands_.size()) {
        Command& last = commands_.back();
        if (last.type == CommandType::Quads && last.z == globalZ && last.texture.get() == texture &&
            last.state.get() == state && last.blend == blend) {
            last.count += static_cast<uint32_t>(count);
            return queuedQuad(first);
        }
    }
    Command command;
    command.type = CommandType::Quads;
    command.z = globalZ;
    command.texture = texture;
    command.state = state;
    command.blend = blend;
    command.first = first;
    command.count = static_cast<uint32_t>(count);
    push(std::move(command));
    return queuedQuad(first);
}

void Renderer::addQuads(float globalZ, Texture2D* texture, GLProgramState* state, const BlendFunc& blend,
                        const Quad* quads, size_t count) {
    Quad* target = allocateQuads(globalZ, texture, state, blend, count);
    if (target != nullptr) {
        std::copy(quads, quads + count, target);
    }
}

// The callback is kept in customs_ and the command carries its index in `first`. It runs during
// flush, not here, so whatever it captures must live until then.
void Renderer::addCustom(float globalZ, std::function<void(const Mat4&)> callback) {
    Command command;
    command.type = CommandType::Custom;
    command.z = globalZ;
    command.first = static_cast<uint32_t>(customs_.size());
    customs_.push_back(std::move(callback));
    push(std::move(command));
}

// For a clip, `first` is the queue of the stencil shape and `count` the queue of the content, not
// a range of quads. Submissions go to the shape queue until beginClipContent.
void Renderer::beginClip(float globalZ, const ClipParams& params) {
    Command command;
    command.type = CommandType::Clip;
    command.z = globalZ;
    command.clip = params;
    command.first = newQueue();
    command.count = newQueue();
    uint32_t stencil = command.first;
    // The push must come before queueStack_ changes: the clip command belongs in the enclosing
    // queue, where its global z places the whole group among its siblings.
    groupStack_.push_back(push(std::move(command)));
    queueStack_.push_back(stencil);
}

void Renderer::beginClipContent() {
    // The last condition also refuses a second call for the same clip, because the top of the
    // stack is by then the content queue.
    if (groupStack_.empty() || commands_[groupStack_.back()].type != CommandType::Clip ||
        queueStack_.back() != commands_[groupStack_.back()].first) {
        logWarning("[render] beginClipContent without a matching beginClip");
        return;
    }
    queueStack_.back() = commands_[groupStack_.back()].count;
}

void Renderer::endClip() {
    // A clip ended without beginClipContent is accepted; its content queue is simply empty.
    if (groupStack_.empty() || commands_[groupStack_.back()].type != CommandType::Clip) {
        logWarning("[render] endClip without a matching beginClip");
        return;
    }
    groupStack_.pop_back();
    queueStack_.pop_back();
}

void Renderer::beginRenderTarget(float globalZ, RenderTarget* target, const TargetClear& clear) {
    // A null target still opens a group, so the caller's endRenderTarget finds its match. What is
    // submitted inside is skipped when the ops are executed.
    if (target == nullptr) {
        logWarning("[render] beginRenderTarget with no target");
    }
    Command command;
    command.type = CommandType::Target;
    command.z = globalZ;
    command.target = target;
    command.clear = clear;
    command.first = newQueue();
    uint32_t queue = command.first;
    groupStack_.push_back(push(std::move(command)));
    queueStack_.push_back(queue);
}

void Renderer::beginRenderTarget(float globalZ, RenderTarget* target) {
    beginRenderTarget(globalZ, target, TargetClear());
}

void Renderer::endRenderTarget() {
    if (groupStack_.empty() || commands_[groupStack_.back()].type != CommandType::Target) {
        logWarning("[render] endRenderTarget without a matching beginRenderTarget");
        return;
    }
    groupStack_.pop_back();
    queueStack_.pop_back();
}

// Drops everything submitted and closes groups left open, keeping the queue objects for reuse.
// Queues beyond queuesUsed_ need no visit: they were emptied when they were last in use.
void Renderer::resetCommands() {
    commands_.clear();
    quads_.clear();
    customs_.clear();
    for (uint32_t i = 0; i < queuesUsed_; ++i) {
        queues_[i].commands.clear();
        queues_[i].inOrder = true;
    }
    queuesUsed_ = 1;
    queueStack_.resize(1);
    queueStack_[0] = 0;
    groupStack_.clear();
    nextOrder_ = 0;
}

// --- frame --------------------------------------------------------------------------------------------------------

void Renderer::beginFrame(const Mat4& projection) {
    // Anything submitted but not flushed before this point is discarded by the reset below. The
    // two counters restart here and not in flush, so they add up over all flushes of a frame.
    ENGINE_ASSERT_ENGINE_THREAD();
    ++frameSerial_;
    resetCommands();
    drawCalls_ = 0;
    drawnQuads_ = 0;
    projection_ = projection;
    if (GLContext::getCurrent() == nullptr) {
        return;
    }
    bindScreen();
    // glClear obeys the colour, stencil and depth write masks, so they are opened first; a mask
    // left closed would keep old contents in that buffer.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xff);
    glDepthMask(GL_TRUE);
    glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    glClearStencil(0);
    // glClear ignores the viewport, so the bars around a letterboxed picture get the clear colour
    // too.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Renderer::endFrame() {
    flush();
    if (GLContext* context = GLContext::getCurrent()) {
        context->swapBuffers();
    }
}

// May run more than once in a frame, for instance before pixels are read back. The steps depend on
// each other: ops come from the commands, layoutOps gives them their quad ranges, execute uploads
// by those ranges, and the commands go last because the ops refer to them by index.
void Renderer::flush() {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Nothing has to be appended for open groups: buildOps emits the end op of each group itself,
    // and resetCommands restores the stacks.
    if (queueStack_.size() != 1) {
        logWarning("[render] %zu clip or render-target groups left open at flush; closing them",
                   queueStack_.size() - 1);
    }
    ops_.clear();
    pieces_.clear();
    groups_.clear();
    buildOps(0, false, 1.0f);
    layoutOps();
    if (GLContext::getCurrent() != nullptr && !ops_.empty()) {
        execute();
    }
    resetCommands();
}

// --- ordering and batching ----------------------------------------------------------------------------------------

void Renderer::buildOps(uint32_t queue, bool stencilShape, float alphaThreshold) {
    std::vector<uint32_t>& order = queues_[queue].commands;
    // Queues submitted in ascending z skip the sort altogether.
    if (!queues_[queue].inOrder) {
        // std::sort, not stable_sort: the submission number breaks ties, and stable_sort would allocate.
        std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
            const Command& ca = commands_[a];
            const Command& cb = commands_[b];
            return ca.z < cb.z || (ca.z == cb.z && ca.order < cb.order);
        });
    }
    // A threshold of 1 or more means the shape's quads mark the stencil whole, without looking at
    // the texture's alpha.
    bool alphaTest = stencilShape && alphaThreshold < 1.0f;
    // `window` is the index of the first op that later quads may be moved back into. Starting it
    // at the end of the list keeps a nested queue from joining draws made before its group began.
    size_t window = ops_.size();
    float windowZ = order.empty() ? 0.0f : commands_[order.front()].z;
    for (uint32_t index : order) {
        const Command& command = commands_[index];
        // Quads of a higher z must not slip in among draws of a lower one, so the window restarts.
        // Joining the very last op remains possible in emitQuads.
        if (command.z != windowZ) {
            window = ops_.size();
            windowZ = command.z;
        }
        Op op;
        op.command = index;
        switch (command.type) {
        case CommandType::Quads:
            emitQuads(index, alphaTest, alphaThreshold, window);
            // Skips the window reset below the switch, so consecutive quad commands of one z can
            // be batched with each other.
            continue;
        case CommandType::Custom:
            op.type = OpType::Custom;
            ops_.push_back(op);
            break;
        case CommandType::Clip:
            op.type = OpType::ClipBegin;
            ops_.push_back(op);
            // The recursion adds ops but neither commands nor queues, so the references `command`
            // and `order` stay valid through it.
            buildOps(command.first, true, command.clip.alphaThreshold);
            op.type = OpType::ClipContent;
            ops_.push_back(op);
            buildOps(command.count, false, 1.0f);
            op.type = OpType::ClipEnd;
            ops_.push_back(op);
            break;
        case CommandType::Target:
            op.type = OpType::TargetBegin;
            ops_.push_back(op);
            buildOps(command.first, false, 1.0f);
            op.type = OpType::TargetEnd;
            ops_.push_back(op);
            break;
        }
        // Nothing may be drawn across a callback, clip or target: quads after it start a new window.
        window = ops_.size();
    }
}

// The alpha threshold is not compared because it cannot differ: candidates come from the same
// queue, as a begin, content or end op stands between the draws of different queues. The quad
// count check promises room for at least one more quad.
bool Renderer::canMerge(const Op& op, const Command& command, bool alphaTest) const {
    const Command& previous = commands_[op.command];
    return op.type == OpType::Draw && op.alphaTest == alphaTest && op.quadCount < MaxQuadsPerDraw &&
           previous.texture == command.texture.get() && previous.blend == command.blend &&
           previous.state->canBatchWith(*command.state);
}

void Renderer::Bounds::add(const Bounds& other) {
    // A box whose minX exceeds its maxX counts as empty. Adding one changes nothing, and adding to
    // one replaces it.
    if (other.minX > other.maxX) {
        return;
    }
    if (minX > maxX) {
        *this = other;
        return;
    }
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
}

// `count` must be at least 1, since the box starts from the first quad's top left corner.
Renderer::Bounds Renderer::quadBounds(uint32_t source, uint32_t count) {
    const Quad* quad = queuedQuad(source);
    Bounds b{quad->tl.x, quad->tl.y, quad->tl.x, quad->tl.y};
    float nonFinite = 0.0f; // stays 0 unless a coordinate is infinite or NaN
    for (uint32_t i = 0; i < count; ++i, ++quad) {
        for (const QuadVertex* v : {&quad->tl, &quad->bl, &quad->tr, &quad->br}) {
            b.minX = std::min(b.minX, v->x);
            b.minY = std::min(b.minY, v->y);
            b.maxX = std::max(b.maxX, v->x);
            b.maxY = std::max(b.maxY, v->y);
            // A finite coordinate times 0 is 0, while infinity or NaN times 0 is NaN, which sticks
            // in the sum and compares unequal to 0. This relies on IEEE arithmetic; a fast-math
            // build could fold it away.
            nonFinite += v->x * 0.0f + v->y * 0.0f;
        }
    }
    // min and max skip NaN, so such quads would seem to overlap less than they may draw: they overlap everything.
    if (nonFinite != 0.0f) {
        b = Bounds{-HUGE_VALF, -HUGE_VALF, HUGE_VALF, HUGE_VALF};
    }
    return b;
}

// Tests from coarse to fine: the op's box, its newest piece, then each group's box before the
// pieces in it. When the budget runs out the answer is true, which can cost a batch but never puts
// quads in the wrong order. The caller must pass a draw op, since lastPiece is used unchecked; the
// window guarantees that.
bool Renderer::overlapsOp(const Op& op, const Bounds& bounds, int& budget) const {
    if (!op.bounds.intersects(bounds)) {
        return false;
    }
    // The newest piece first: in dense scenes it is the likeliest to overlap.
    if (--budget < 0 || pieces_[op.lastPiece].bounds.intersects(bounds)) {
        return true;
    }
    for (uint32_t g = op.firstGroup; g != NoPiece; g = groups_[g].next) {
        const PieceGroup& group = groups_[g];
        if (--budget < 0) {
            return true;
        }
        if (!group.bounds.intersects(bounds)) {
            continue;
        }
        uint32_t piece = group.firstPiece;
        for (uint32_t n = 0; n < group.pieceCount; ++n, piece = pieces_[piece].next) {
            if (--budget < 0 || pieces_[piece].bounds.intersects(bounds)) {
                return true;
            }
        }
    }
    return false;
}

long Renderer::findBatch(const Command& command, const Bounds& bounds, uint32_t count, bool alphaTest, size_t window) {
    // Bounded, so a frame stays linear in its commands: ops looked back over, and groups and pieces compared.
    constexpr size_t MaxLookBack = 16;
    // One budget for the whole search, passed by reference through each overlap test, not renewed
    // per op.
    int budget = 256;
    if (ops_.size() <= window) {
        return -1;
    }
    // With 40 ops and a window starting at 10, the search stops at op 24, so ops 39 down to 24 are
    // looked at, 16 in all.
    size_t oldest = std::max(window, ops_.size() > MaxLookBack ? ops_.size() - MaxLookBack : size_t(0));
    // Joining op i draws the quads right after it, so they must not overlap anything in the ops after it. The
    // earliest such op is taken: what comes later (say, the title over this picture) then finds room in the
    // ops after it instead of opening new ones.
    long found = -1;
    for (size_t i = ops_.size(); i-- > oldest;) {
        const Op& op = ops_[i];
        // The whole run has to fit here; only the last op may take part of one, in emitQuads.
        if (canMerge(op, command, alphaTest) && op.quadCount + count <= MaxQuadsPerDraw) {
            found = static_cast<long>(i);
        }
        // Checked after op i was considered, because quads may overlap the op they join: they are
        // drawn after its own. With ops A and B and new quads that match A, the result is A if
        // they miss B's quads, and -1 if they touch them.
        if (i == oldest || overlapsOp(op, bounds, budget)) {
            break;
        }
    }
    return found;
}

// Records that a range of quads_ belongs to this op without copying quads. Pieces and groups of
// different ops lie interleaved in shared vectors, so each op threads its own through `next`
// indices.
void Renderer::appendPiece(Op& op, uint32_t source, uint32_t count, const Bounds& bounds) {
    op.quadCount += count;
    op.bounds.add(bounds);
    // Ranges that touch become one piece: source 10 with count 4 followed by source 14 with count
    // 2 gives source 10 with count 6.
    if (op.lastPiece != NoPiece && pieces_[op.lastPiece].source + pieces_[op.lastPiece].count == source) {
        pieces_[op.lastPiece].count += count;
        pieces_[op.lastPiece].bounds.add(bounds);
        // The group's box has to grow along with its piece, or overlapsOp would pass over the
        // group and miss an overlap.
        groups_[op.lastGroup].bounds.add(bounds);
        return;
    }
    auto index = static_cast<uint32_t>(pieces_.size());
    Piece piece;
    piece.source = source;
    piece.count = count;
    piece.bounds = bounds;
    pieces_.push_back(piece);
    if (op.lastPiece == NoPiece) {
        op.firstPiece = index;
    } else {
        pieces_[op.lastPiece].next = index;
    }
    op.lastPiece = index;
    if (op.lastGroup != NoPiece && groups_[op.lastGroup].pieceCount < PiecesPerGroup) {
        PieceGroup& group = groups_[op.lastGroup];
        ++group.pieceCount;
        group.bounds.add(bounds);
        return;
    }
    auto groupIndex = static_cast<uint32_t>(groups_.size());
    PieceGroup group;
    group.firstPiece = index;
    group.pieceCount = 1;
    group.bounds = bounds;
    groups_.push_back(group);
    if (op.lastGroup == NoPiece) {
        op.firstGroup = groupIndex;
    } else {
        groups_[op.lastGroup].next = groupIndex;
    }
    op.lastGroup = groupIndex;
}

// Splits a command into runs of at most MaxQuadsPerDraw and finds each an op, in order of
// preference: an earlier op in the window, the last op, a new one.
void Renderer::emitQuads(uint32_t commandIndex, bool alphaTest, float alphaThreshold, size_t window) {
    const Command& command = commands_[commandIndex];
    uint32_t source = command.first;
    uint32_t remaining = command.count;
    while (remaining > 0) {
        Op* op = nullptr;
        uint32_t take = std::min<uint32_t>(remaining, static_cast<uint32_t>(MaxQuadsPerDraw));
        Bounds bounds = quadBounds(source, take);
        long earlier = findBatch(command, bounds, take, alphaTest, window);
        if (earlier >= 0) {
            op = &ops_[static_cast<size_t>(earlier)];
        } else if (!ops_.empty() && canMerge(ops_.back(), command, alphaTest)) {
            // Right after the last op is always in order (also across a change of global z); it takes what fits.
            op = &ops_.back();
            // If the last op has 2 places left and 5 quads are waiting, 2 go in and the other 3
            // take another turn of the loop. The box is computed again because it must cover just
            // the quads taken. canMerge made sure of one free place, so the loop always advances.
            if (take > MaxQuadsPerDraw - op->quadCount) {
                take = static_cast<uint32_t>(MaxQuadsPerDraw) - op->quadCount;
                bounds = quadBounds(source, take);
            }
        } else {
            Op fresh;
            fresh.type = OpType::Draw;
            // The op draws with this command's texture, state and blend, also for the quads of
            // other commands that join later.
            fresh.command = commandIndex;
            fresh.alphaTest = alphaTest;
            fresh.alphaThreshold = alphaThreshold;
            ops_.push_back(fresh);
            op = &ops_.back();
        }
        appendPiece(*op, source, take, bounds);
        source += take;
        remaining -= take;
    }
}

// Gives each draw its place in the vertex buffer by a running sum: ops of 3, 5 and 2 quads start
// at 0, 3 and 8. uploadQuads must copy in this same order of ops.
void Renderer::layoutOps() {
    drawQuadTotal_ = 0;
    for (Op& op : ops_) {
        if (op.type == OpType::Draw) {
            op.firstQuad = drawQuadTotal_;
            drawQuadTotal_ += op.quadCount;
            ++drawCalls_;
        }
    }
    drawnQuads_ += drawQuadTotal_;
}

// --- execution ----------------------------------------------------------------------------------------------------

void Renderer::ensureBuffers() {
    // Under a new context the old names are replaced without being deleted, and the recorded
    // capacity returns to 0 so that the vertex buffer gets storage below.
    if (!GLContext::isCurrentId(buffersContext_)) {
        buffersContext_ = GLContext::getCurrentId();
        glGenBuffers(1, &vertexBuffer_);
        glGenBuffers(1, &indexBuffer_);
        vertexBufferQuads_ = 0;
        std::vector<GLushort> indices(MaxQuadsPerDraw * 6);
        for (size_t i = 0; i < MaxQuadsPerDraw; ++i) {
            // Four vertices per quad and 16-bit indices bound MaxQuadsPerDraw at 16384. Quad 2 has
            // base 8 and the indices 8, 9, 10, 10, 9, 11.
            auto base = static_cast<GLushort>(i * 4);
            // Vertex order tl, bl, tr, br: triangles (tl, bl, tr) and (tr, bl, br).
            const GLushort quad[6] = {base,
                                      GLushort(base + 1),
                                      GLushort(base + 2),
                                      GLushort(base + 2),
                                      GLushort(base + 1),
                                      GLushort(base + 3)};
            std::memcpy(&indices[i * 6], quad, sizeof(quad));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    if (drawQuadTotal_ > vertexBufferQuads_) {
        // At least doubles, so a slowly growing scene does not reallocate each time: room for 100
        // with 120 needed becomes 200, with 500 needed 500.
        vertexBufferQuads_ = std::max<size_t>(drawQuadTotal_, vertexBufferQuads_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBufferQuads_ * sizeof(Quad)), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    uploadQuads();
}

// Sends the quads in draw order. If batching moved nothing, quads_ already has that order and is
// uploaded directly; otherwise the pieces are first gathered into drawQuads_. The vertex buffer
// must be bound and large enough, as ensureBuffers leaves it.
void Renderer::uploadQuads() {
    if (drawQuadTotal_ == 0) {
        return;
    }
    bool submissionOrder = true;
    uint32_t expected = 0;
    for (const Op& op : ops_) {
        for (uint32_t i = op.type == OpType::Draw ? op.firstPiece : NoPiece; i != NoPiece; i = pieces_[i].next) {
            // Pieces (0, 4) and (4, 2), as source and count, pass. A piece starting at 6 when 4 is
            // expected shows that quads were moved and need copying.
            submissionOrder = submissionOrder && pieces_[i].source == expected;
            expected += pieces_[i].count;
        }
    }
    const Quad* data = queuedQuad(0);
    if (!submissionOrder) {
        drawQuads_.resize(drawQuadTotal_);
        Quad* out = drawQuads_.data();
        for (const Op& op : ops_) {
            for (uint32_t i = op.type == OpType::Draw ? op.firstPiece : NoPiece; i != NoPiece; i = pieces_[i].next) {
                out = std::copy_n(queuedQuad(pieces_[i].source), pieces_[i].count, out);
            }
        }
        data = drawQuads_.data();
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(drawQuadTotal_ * sizeof(Quad)), data);
}

// Sets what executeDraw takes for granted, at the start and again after each callback, which may
// have changed GL state. Forgetting the blend makes the next setBlend issue its calls even if the
// function is the same.
void Renderer::resetGLState() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glEnableVertexAttribArray(GLProgram::PositionAttribute);
    glEnableVertexAttribArray(GLProgram::ColorAttribute);
    glEnableVertexAttribArray(GLProgram::TexCoordAttribute);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    blendKnown_ = false;
}

void Renderer::bindScreen() {
    GLContext* context = GLContext::getCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, context->getScreenFramebuffer());
    // An empty viewport stands for the whole frame.
    if (viewport_.size.width <= 0.0f || viewport_.size.height <= 0.0f) {
        glViewport(0, 0, context->getWidth(), context->getHeight());
        return;
    }
    // Rounding each edge, not the size, keeps both bars of a centred letterbox within one pixel of each other.
    const long left = std::lround(viewport_.origin.x), bottom = std::lround(viewport_.origin.y);
    // A picture 75 wide centred in 100 runs from 12.5 to 87.5. The edges round to 13 and 88, which
    // leaves bars of 13 and 12 pixels.
    const long right = std::lround(viewport_.origin.x + viewport_.size.width);
    const long top = std::lround(viewport_.origin.y + viewport_.size.height);
    glViewport(static_cast<GLint>(left), static_cast<GLint>(bottom), static_cast<GLsizei>(right - left),
               static_cast<GLsizei>(top - bottom));
}

void Renderer::execute() {
    ensureBuffers();
    resetGLState();
    projectionStack_.clear();
    projectionStack_.push_back(projection_);
    targetStack_.clear();
    clipStack_.clear();
    clipLevel_ = 0;
    skipping_ = 0;
    applyClipTest();
    for (const Op& op : ops_) {
        switch (op.type) {
        case OpType::Draw:
            // skipping_ counts the open target groups whose target could not be bound. Draws,
            // callbacks and clips inside them are passed over, or they would land in the
            // framebuffer around the group.
            if (skipping_ == 0) {
                executeDraw(op);
            }
            break;
        case OpType::Custom:
            if (skipping_ == 0) {
                customs_[commands_[op.command].first](projectionStack_.back());
                resetGLState();
                applyClipTest();
            }
            break;
        case OpType::ClipBegin:
        case OpType::ClipContent:
        case OpType::ClipEnd:
            if (skipping_ == 0) {
                executeClip(op);
            }
            break;
        case OpType::TargetBegin:
        case OpType::TargetEnd:
            // Target ops run even while skipping, since the end ops are what bring the count back
            // down.
            executeTarget(op);
            break;
        }
    }
    // Later glClear calls and GL code outside the renderer should not inherit closed masks or a
    // stencil test.
    glStencilMask(0xff);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
}

void Renderer::applyClipTest() {
    if (clipLevel_ == 0) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    // Every open clip owns one stencil bit, set where its content may draw; content needs all of them.
    GLuint mask = (1u << clipLevel_) - 1;
    glEnable(GL_STENCIL_TEST);
    // With three clips open the mask is 7. A pixel holding 5 lacks the second clip's bit and is
    // rejected.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(mask), mask);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0);
}

void Renderer::executeClip(const Op& op) {
    const ClipParams& params = commands_[op.command].clip;
    if (op.type == OpType::ClipBegin) {
        if (clipLevel_ >= MaxClipDepth) {
            logWarning("[render] clips nested deeper than %d; drawing the content unclipped", MaxClipDepth);
            // The -1 marks a clip that owns no stencil bit, so its content and end ops leave
            // clipLevel_ unchanged.
            clipStack_.push_back(-1);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE); // its shape must leave no trace
            return;
        }
        int level = clipLevel_;
        clipStack_.push_back(level);
        GLuint bit = 1u << level;
        glEnable(GL_STENCIL_TEST);
        glStencilMask(bit);
        glClearStencil(params.inverted ? 0xff : 0);
        // The clear obeys the stencil mask, so it touches this clip's bit alone and the enclosing
        // clips keep theirs.
        glClear(GL_STENCIL_BUFFER_BIT);
        // The test always fails, so the shape writes only its stencil bit, never colour.
        glStencilFunc(GL_NEVER, params.inverted ? 0 : static_cast<GLint>(bit), bit);
        // A failed test writes the reference value through the mask. At level 2 the bit is 4: a
        // normal clip starts from 0 and its shape writes 4, an inverted one starts from 4 and its
        // shape writes 0.
        glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        return;
    }
    // Read before the pop below, which removes the entry it depends on.
    bool overflowed = clipStack_.empty() || clipStack_.back() < 0;
    if (op.type == OpType::ClipContent) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (!overflowed) {
            clipLevel_ = clipStack_.back() + 1;
        }
        applyClipTest();
        return;
    }
    if (!clipStack_.empty()) {
        clipStack_.pop_back();
    }
    if (!overflowed) {
        // The bit may stay in the stencil buffer: it is no longer part of the tested mask, and the
        // next clip at this level clears it before use.
        --clipLevel_;
    }
    applyClipTest();
}

void Renderer::executeTarget(const Op& op) {
    const Command& command = commands_[op.command];
    if (op.type == OpType::TargetBegin) {
        TargetState saved;
        // Asked from GL rather than assumed to be the screen, because targets can nest and the
        // enclosing framebuffer may be another target's.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved.framebuffer);
        glGetIntegerv(GL_VIEWPORT, saved.viewport);
        saved.clipLevel = clipLevel_;
        // Inside a skipped group the bind is not even attempted, but the entry is still pushed so
        // that each end op pops its own.
        saved.bound = skipping_ == 0 && command.target && command.target->bind();
        targetStack_.push_back(saved);
        if (!saved.bound) {
            ++skipping_;
            return;
        }
        projectionStack_.push_back(command.target->getProjection());
        // The target has its own stencil buffer, where the enclosing clips have set no bits, so
        // clipping starts from level 0 here and the saved level returns at the end.
        clipLevel_ = 0;
        applyClipTest();
        const TargetClear& clear = command.clear;
        GLbitfield bits = (clear.color ? GL_COLOR_BUFFER_BIT : 0) | (clear.depth ? GL_DEPTH_BUFFER_BIT : 0) |
                          (clear.stencil ? GL_STENCIL_BUFFER_BIT : 0);
        if (bits != 0) {
            // An enclosing clip leaves the stencil write mask at 0, which would turn the stencil
            // clear into nothing.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glStencilMask(0xff);
            glClearColor(clear.clearColor.r, clear.clearColor.g, clear.clearColor.b, clear.clearColor.a);
            glClearStencil(0);
            glClear(bits);
        }
        return;
    }
    if (targetStack_.empty()) {
        return;
    }
    TargetState saved = targetStack_.back();
    targetStack_.pop_back();
    if (!saved.bound) {
        --skipping_;
        return;
    }
    projectionStack_.pop_back();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved.framebuffer));
    glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    clipLevel_ = saved.clipLevel;
    applyClipTest();
}

void Renderer::setBlend(const BlendFunc& blend) {
    // Skips redundant GL calls between draws; the remembered function counts only while
    // blendKnown_ is set.
    if (blendKnown_ && blend == currentBlend_) {
        return;
    }
    if (blend.isDisabled()) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(blend.src, blend.dst);
    }
    currentBlend_ = blend;
    blendKnown_ = true;
}

void Renderer::bindVertexLayout(uint32_t firstQuad) {
    // GLES2 draws take no base vertex, so the attribute pointers move instead and the same indices
    // from 0 serve each draw. A quad is 96 bytes: with firstQuad 3 the positions start at byte 288
    // and the colours at 300.
    size_t base = static_cast<size_t>(firstQuad) * sizeof(Quad);
    auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    glVertexAttribPointer(GLProgram::PositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          at(offsetof(QuadVertex, x)));
    glVertexAttribPointer(GLProgram::ColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                          at(offsetof(QuadVertex, color)));
    glVertexAttribPointer(GLProgram::TexCoordAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          at(offsetof(QuadVertex, u)));
}

void Renderer::executeDraw(const Op& op) {
    const Command& command = commands_[op.command];
    GLProgram* program = nullptr;
    // For a clip shape the alpha-test program replaces the command's own state, so a custom shader
    // does not influence the shape; texture and blend still come from the command.
    if (op.alphaTest) {
        program = GLProgram::getBuiltin(GLProgram::Builtin::PositionTextureColorAlphaTest_noMVP);
        if (!program->use()) {
            return;
        }
        glUniform1f(program->getBuiltinUniforms().alphaValue, op.alphaThreshold);
    } else {
        if (!command.state->apply()) {
            return;
        }
        program = command.state->getProgram();
    }
    const GLProgram::BuiltinUniforms& builtins = program->getBuiltinUniforms();
    // Quads arrive in world space, so the model-view is the identity and MVP is the projection.
    const Mat4& projection = projectionStack_.back();
    glUniformMatrix4fv(builtins.projection, 1, GL_FALSE, projection.m);
    glUniformMatrix4fv(builtins.mvp, 1, GL_FALSE, projection.m);
    // Unit 0 matches the texture unit that resetGLState makes active, to which the texture is
    // bound next.
    glUniform1i(builtins.texture, 0);
    glBindTexture(GL_TEXTURE_2D, command.texture ? command.texture->getName() : 0);
    setBlend(command.blend);
    bindVertexLayout(op.firstQuad);
    // The null pointer is an offset of 0 into the bound index buffer, not client memory.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(op.quadCount * 6), GL_UNSIGNED_SHORT, nullptr);
}

// --- readback -----------------------------------------------------------------------------------------------------

Image Renderer::readScreen() const {
    GLContext* context = GLContext::getCurrent();
    if (context == nullptr) {
        logWarning("[render] cannot read the screen without a GL context");
        return Image();
    }
    // Shows what has been flushed so far; commands still queued are missing from it.
    return readFramebuffer(context->getScreenFramebuffer(), context->getWidth(), context->getHeight());
}

Image Renderer::readFramebuffer(GLuint fbo, int width, int height) {
    Image image;
    if (GLContext::getCurrent() == nullptr || width <= 0 || height <= 0) {
        logWarning("[render] cannot read a %dx%d framebuffer", width, height);
        return image;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(stride * static_cast<size_t>(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads bottom row first; images are top row first.
    std::vector<uint8_t> row(stride);
    // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and rows 1 and 3 change
    // places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* top = pixels.data() + stride * static_cast<size_t>(y);
        uint8_t* bottom = pixels.data() + stride * static_cast<size_t>(height - 1 - y);
        std::memcpy(row.data(), top, stride);
        std::memcpy(top, bottom, stride);
        std::memcpy(bottom, row.data(), stride);
    }
    // The renderer works with premultiplied colour, so the pixels are taken as they are; passing
    // false would multiply by alpha a second time. A size beyond Image's limits gives an empty
    // image.
    image.initWithRawData(pixels.data(), width, height, true);
    return image;
}

} // namespace engine
