#pragma once

#include "engine/base/FrameMemory.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/UninitialisedAllocator.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Image.h"
#include "engine/render/Quad.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture2D.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace engine {

/// Collects the draw commands nodes submit during a visit and executes them on the current GL context.
///
/// Order: commands run by global z (lower first), equal z in submission order. Clips and render targets are
/// groups: the commands submitted between their begin and end are ordered among themselves and run inside them.
/// Quads with the same texture, program, uniforms and blend function share one draw call when they are
/// consecutive, and also when, within one global z of one group, nothing drawn between them overlaps the later
/// quads on screen (axis-aligned bounds), so overlapping content keeps its order. Memory (commands, vertices, GL
/// buffers) is kept from frame to frame, so a steady scene allocates nothing per frame.
///
/// Without a GL context the renderer still orders, batches and counts (tests measure batching headless) but
/// issues no GL calls and runs no custom callbacks. Engine thread only.
class Renderer : public Ref {
public:
    /// Stencil clipping. With `alphaThreshold` below 1, only pixels of the stencil shape whose texture alpha is
    /// above it clip (the shape is drawn with the alpha-test program); at 1 the whole shape clips.
    struct ClipParams {
        float alphaThreshold = 1.0f;
        bool inverted = false; ///< draw the content outside the shape instead of inside
    };
    /// What a render target clears when it begins.
    struct TargetClear {
        bool color = true;
        Color4F clearColor = Color4F(0, 0, 0, 0);
        bool depth = true;
        bool stencil = true;
    };
    /// Nested clips beyond this depth draw their content unclipped, with a log line.
    static constexpr int MaxClipDepth = 8;
    /// Quads per draw call at most (16-bit indices).
    static constexpr size_t MaxQuadsPerDraw = 16384;

    Renderer();
    ~Renderer() override;

    /// Starts a frame: clears the command queue and the counters; `projection` maps design coordinates to clip
    /// space. Under a context, binds the screen framebuffer and clears it with the clear colour.
    void beginFrame(const Mat4& projection);
    /// Sorts, batches and executes the frame's commands (`flush`), then shows the frame (swap).
    void endFrame();
    /// Executes and drops the commands submitted so far, now (render textures drawn outside the frame).
    void flush();
    /// Frames begun by any renderer since the process started (0 before the first). Caches that must keep what
    /// the current frame draws compare their last use with it.
    static uint64_t getFrameSerial() { return frameSerial_; }

    void setClearColor(const Color4F& color) { clearColor_ = color; }
    const Color4F& getClearColor() const { return clearColor_; }
    /// Where the screen's drawing lands: framebuffer pixels, origin bottom-left, as GLView::getViewPortRect gives
    /// it (the design area letterboxed or cropped by the resolution policy). The clear still covers the whole
    /// frame, so letterbox bars show the clear colour. An empty rectangle (the default) draws to the whole frame.
    /// Applied whenever the screen is bound: each frame's start and each render target's end.
    void setViewport(const Rect& pixels) { viewport_ = pixels; }
    const Rect& getViewport() const { return viewport_; }
    const Mat4& getProjection() const { return projection_; }

    // --- submitting (during a visit) ----------------------------------------------------------------------------
    /// Queues `count` quads drawn with `texture` (null: untextured, use a position/colour program), `state` (null:
    /// the built-in position/texture/colour program without MVP) and `blend`. The quads are copied; `texture`
    /// and `state` are retained until the commands run.
    void addQuads(float globalZ, Texture2D* texture, GLProgramState* state, const BlendFunc& blend, const Quad* quads,
                  size_t count);
    /// As addQuads, but returns uninitialised storage for `count` quads the caller fills completely before the next
    /// submission (avoids a copy for particle systems and batches).
    Quad* allocateQuads(float globalZ, Texture2D* texture, GLProgramState* state, const BlendFunc& blend, size_t count);
    /// Queues a callback run in draw order with the projection in force (skipped without a context). It may issue
    /// any GL calls; the renderer restores its own state afterwards.
    void addCustom(float globalZ, std::function<void(const Mat4& projection)> callback);
    /// Starts a clip: commands until `beginClipContent` draw the stencil shape (no colour is written).
    void beginClip(float globalZ, const ClipParams& params);
    /// Commands until `endClip` draw the clipped content.
    void beginClipContent();
    void endClip();
    /// Commands until `endRenderTarget` draw into `target` (retained), with its projection; `clear` first.
    void beginRenderTarget(float globalZ, RenderTarget* target, const TargetClear& clear);
    /// Clears colour (to transparent black), depth and stencil.
    void beginRenderTarget(float globalZ, RenderTarget* target);
    void endRenderTarget();

    // --- counters (the frame so far; after endFrame, the finished frame) ----------------------------------------
    unsigned getDrawCalls() const { return drawCalls_; }
    unsigned getDrawnVertices() const { return drawnQuads_ * 4; }
    unsigned getDrawnQuads() const { return drawnQuads_; }

    // --- readback -----------------------------------------------------------------------------------------------
    /// The screen framebuffer of the current context as an image (top row first); empty with a log line without
    /// a context. Read after endFrame headless; on a window, after flush and before the swap.
    Image readScreen() const;
    /// Reads a bound-or-not framebuffer `fbo` of the given pixel size (leaves it bound).
    static Image readFramebuffer(GLuint fbo, int width, int height);

private:
    enum class CommandType : uint8_t { Quads, Custom, Clip, Target };
    struct Command {
        CommandType type = CommandType::Quads;
        float z = 0.0f;
        uint32_t order = 0;
        RefPtr<Texture2D> texture;
        RefPtr<GLProgramState> state;
        BlendFunc blend;
        uint32_t first = 0; ///< quads: first quad; custom: callback index; clip: stencil queue; target: queue
        uint32_t count = 0; ///< quads: quad count; clip: content queue
        ClipParams clip;
        RefPtr<RenderTarget> target;
        TargetClear clear;
    };
    /// Axis-aligned screen bounds in points; empty when min > max.
    struct Bounds {
        float minX = 0.0f, minY = 0.0f, maxX = -1.0f, maxY = -1.0f;
        bool intersects(const Bounds& other) const {
            return minX < other.maxX && other.minX < maxX && minY < other.maxY && other.minY < maxY;
        }
        void add(const Bounds& other);
    };
    static constexpr uint32_t NoPiece = ~0u;
    /// A run of queued quads that a draw op draws, in a list per op (draw order).
    struct Piece {
        uint32_t source = 0; ///< first quad in quads_
        uint32_t count = 0;
        uint32_t next = NoPiece;
        Bounds bounds;
    };
    /// Up to PiecesPerGroup consecutive pieces of an op under one bounds, so an overlap test skips most pieces.
    struct PieceGroup {
        uint32_t firstPiece = 0;
        uint32_t pieceCount = 0;
        uint32_t next = NoPiece;
        Bounds bounds;
    };
    static constexpr uint32_t PiecesPerGroup = 8;
    enum class OpType : uint8_t { Draw, Custom, ClipBegin, ClipContent, ClipEnd, TargetBegin, TargetEnd };
    struct Op {
        OpType type = OpType::Draw;
        uint32_t command = 0;   ///< the command the op comes from
        uint32_t firstQuad = 0; ///< in draw order, set when the frame's ops are complete
        uint32_t quadCount = 0;
        bool alphaTest = false;
        float alphaThreshold = 1.0f;
        uint32_t firstPiece = NoPiece;
        uint32_t lastPiece = NoPiece;
        uint32_t firstGroup = NoPiece;
        uint32_t lastGroup = NoPiece;
        Bounds bounds; ///< of all its pieces
    };
    /// What a render target replaced, restored at its end.
    struct TargetState {
        GLint framebuffer = 0;
        GLint viewport[4] = {};
        int clipLevel = 0;
        bool bound = false;
    };
    struct Queue {
        std::vector<uint32_t> commands;
        bool inOrder = true; ///< submitted with global z never decreasing, so already in draw order
    };
    /// Storage for one quad that a vector grows without writing: every queued quad is overwritten by its submitter.
    struct RawQuad {
        alignas(Quad) unsigned char bytes[sizeof(Quad)];
    };

    static uint64_t frameSerial_;

    uint32_t newQueue();
    Queue& currentQueue() { return queues_[queueStack_.back()]; }
    uint32_t push(Command&& command);
    void resetCommands();
    Quad* queuedQuad(uint32_t index) { return reinterpret_cast<Quad*>(quads_[index].bytes); }
    /// Appends the ops of a queue in draw order, merging batches.
    void buildOps(uint32_t queue, bool stencilShape, float alphaThreshold);
    /// `window`: the first op the command may join out of order (the start of its global z in its group).
    void emitQuads(uint32_t commandIndex, bool alphaTest, float alphaThreshold, size_t window);
    bool canMerge(const Op& op, const Command& command, bool alphaTest) const;
    /// The earliest draw op in [window, end) that quads with `bounds` may join without passing over anything
    /// they overlap; -1 when there is none.
    long findBatch(const Command& command, const Bounds& bounds, uint32_t count, bool alphaTest, size_t window);
    /// Whether `bounds` overlaps any piece of `op`; spends `budget` (one per group or piece looked at) and
    /// answers true when it runs out.
    bool overlapsOp(const Op& op, const Bounds& bounds, int& budget) const;
    Bounds quadBounds(uint32_t source, uint32_t count);
    void appendPiece(Op& op, uint32_t source, uint32_t count, const Bounds& bounds);
    /// Gives every draw op its place in the vertex buffer (ops are complete).
    void layoutOps();
    /// Fills the vertex buffer in draw order; pieces in submission order upload straight from the queue.
    void uploadQuads();

    void ensureBuffers();
    void execute();
    void executeDraw(const Op& op);
    void executeClip(const Op& op);
    void executeTarget(const Op& op);
    void applyClipTest();
    void bindVertexLayout(uint32_t firstQuad);
    void setBlend(const BlendFunc& blend);
    void resetGLState();
    void bindScreen();

    Mat4 projection_;
    Color4F clearColor_ = Color4F(0, 0, 0, 1);
    Rect viewport_;

    std::vector<Command> commands_;
    /// In submission order; in frame memory, as every frame writes and bounds them all.
    std::vector<RawQuad, UninitialisedAllocator<RawQuad, FrameAllocator>> quads_;
    std::vector<Quad> drawQuads_; ///< staging in draw order, when that differs from submission order
    std::vector<Piece> pieces_;
    std::vector<PieceGroup> groups_;
    uint32_t drawQuadTotal_ = 0; ///< quads of the frame's ops
    std::vector<std::function<void(const Mat4&)>> customs_;
    std::vector<Queue> queues_;
    uint32_t queuesUsed_ = 0;
    std::vector<uint32_t> queueStack_;
    std::vector<uint32_t> groupStack_; ///< the clip or target command of each open group
    std::vector<Op> ops_;
    uint32_t nextOrder_ = 0;

    unsigned drawCalls_ = 0;
    unsigned drawnQuads_ = 0;

    // GL side, valid for buffersContext_ only.
    uint64_t buffersContext_ = 0;
    GLuint vertexBuffer_ = 0;
    GLuint indexBuffer_ = 0;
    size_t vertexBufferQuads_ = 0;
    // Execution state.
    std::vector<Mat4> projectionStack_;
    std::vector<TargetState> targetStack_;
    std::vector<int> clipStack_; ///< per open clip: its stencil level, or -1 when it overflowed
    int clipLevel_ = 0;          ///< stencil bits in use
    int skipping_ = 0;           ///< inside render targets that could not be bound
    bool blendKnown_ = false;
    BlendFunc currentBlend_;
};

} // namespace engine
