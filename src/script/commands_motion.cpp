// Commands of groups 0x0401 (motions on the script motion queue), 0x0404 (image buffers), 0x0405 (layer animations) and
// 0x0406 (movie layers). They are recognised and skipped by their length until they are built.
#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

namespace {

const OpcodeDef kMotionOps[] = {
    {0x04010001, "NewMotionQueue", 0, nullptr},
    {0x04010103, "StartMotionQueue", 2, nullptr},
    {0x04010205, "AddMotionMove", 4, nullptr},
    {0x04010206, "AddMotionMoveTimed", 5, nullptr},
    {0x04010307, "AddMotionAccelerate", 6, nullptr},
    {0x04010308, "AddMotionAccelerateTimed", 7, nullptr},
    {0x04010406, "AddMotionRotateAround", 5, nullptr},
    {0x04010407, "AddMotionRotateAroundTimed", 6, nullptr},
    {0x04010504, "AddMotionAlpha", 3, nullptr},
    {0x04010505, "AddMotionAlphaTimed", 4, nullptr},
    {0x04010604, "AddMotionZoom", 3, nullptr},
    {0x04010605, "AddMotionZoomTimed", 4, nullptr},
    {0x04010704, "AddMotionRotation", 3, nullptr},
    {0x04010705, "AddMotionRotationTimed", 4, nullptr},
    {0x04010808, "AddMotionShake", 7, nullptr},
    {0x04010809, "AddMotionShakeTimed", 8, nullptr},
    {0x04010906, "AddMotionRotationXYZ", 5, nullptr},
    {0x04010907, "AddMotionRotationXYZTimed", 6, nullptr},
    {0x04010A07, "AddMotionViewRect", 6, nullptr},
    {0x04010A08, "AddMotionViewRectTimed", 7, nullptr},
    {0x04010B03, "AddMotionWait", 2, nullptr},
    {0x04010C02, "ClearMotionTrack", 1, nullptr},
    {0x04010D04, "AddMotionMoveTo", 3, nullptr},
    {0x04010D05, "AddMotionMoveToTimed", 4, nullptr},
    {0x04010E07, "AddMotionMoveWithVelocity", 6, nullptr},
    {0x04010E08, "AddMotionMoveWithVelocityTimed", 7, nullptr},
    {0x04010F08, "AddMotionOrbitTo", 7, nullptr},
    {0x04010F09, "AddMotionOrbitToTimed", 8, nullptr},
    {0x04011005, "AddMotionZoomQuadratic", 4, nullptr},
    {0x04011006, "AddMotionZoomQuadraticTimed", 5, nullptr},
    {0x04011105, "AddMotionZoomX", 4, nullptr},
    {0x04011106, "AddMotionZoomXTimed", 5, nullptr},
    {0x04011205, "AddMotionZoomY", 4, nullptr},
    {0x04011206, "AddMotionZoomYTimed", 5, nullptr},
    {0x04011307, "AddMotionQuadBezier", 6, nullptr},
    {0x04011308, "AddMotionQuadBezierTimed", 7, nullptr},
    {0x04011409, "AddMotionCubicBezier", 8, nullptr},
    {0x0401140A, "AddMotionCubicBezierTimed", 9, nullptr},
    {0x04011508, "AddMotionShakeFreq", 7, nullptr},
    {0x04011509, "AddMotionShakeFreqTimed", 8, nullptr},
    {0x04011606, "AddMotionColor", 5, nullptr},
    {0x04011607, "AddMotionColorTimed", 6, nullptr},
    {0x04011705, "AddMotionTextureScroll", 4, nullptr},
    {0x04011706, "AddMotionTextureScrollTimed", 5, nullptr},
    {0x04011807, "AddMotionWave", 6, nullptr},
    {0x04011808, "AddMotionWaveTimed", 7, nullptr},
    {0x04012006, "AddMotionCameraMove", 5, nullptr},
    {0x04012007, "AddMotionCameraMoveTimed", 6, nullptr},
    {0x04012106, "AddMotionCameraRotate", 5, nullptr},
    {0x04012107, "AddMotionCameraRotateTimed", 6, nullptr},
    {0x04012204, "AddMotionCameraIntensity", 3, nullptr},
    {0x04012205, "AddMotionCameraIntensityTimed", 4, nullptr},
    {0x04018004, "AddMotionSoundCue", 3, nullptr},
};

const OpcodeDef kImageBufferOps[] = {
    {0x04040004, "CreateBlankImageBuffer", 3, nullptr},
    {0x04040103, "CreateImageBufferFromFile", 2, nullptr},
    {0x04040207, "CreateImageBufferFromObject", 6, nullptr},
    {0x04040302, "FreeImageBuffer", 1, nullptr},
    {0x04040404, "SetImageBufferPosition", 3, nullptr},
    {0x04040504, "MoveImageBuffer", 3, nullptr},
    {0x04040603, "CopyImageBuffer", 2, nullptr},
    {0x04040703, "CopyImageBufferAlpha", 2, nullptr},
    {0x04040803, "CopyImageBufferColor", 2, nullptr},
    {0x04040905, "CopyObjectToImageBuffer", 4, nullptr},
    {0x04040A03, "PasteImageBufferToObject", 2, nullptr},
    {0x04040B05, "BlendImageIntoBuffer", 4, nullptr},
    {0x04040C02, "CaptureScreenToBuffer", 1, nullptr},
    {0x04040D0B, "DrawResumeMessageIntoBuffer", 10, nullptr},
    {0x04040E02, "ImageBufferExists", 1, nullptr},
    {0x04041003, "SaveBufferAsThumbnail", 2, nullptr},
    {0x0404110B, "DrawSaveTitleIntoBuffer", 10, nullptr},
    {0x04041206, "BlendImageIntoBufferWithMode", 5, nullptr},
    {0x0404130C, "DrawTextIntoBuffer", 11, nullptr},
    {0x0404140B, "DrawPlayerNameIntoBuffer", 10, nullptr},
    {0x0404150C, "DrawTextWindowIntoBuffer", 11, nullptr},
};

const OpcodeDef kLayerAnimOps[] = {
    {0x04050104, "AttachLayerAnim", 3, nullptr},
    {0x04050203, "PlayLayerAnimSlot", 2, nullptr},
    {0x04050303, "StopLayerAnimSlot", 2, nullptr},
};

const OpcodeDef kMovieLayerOps[] = {
    {0x04060103, "SetMovieLayerLoopMode", 2, nullptr},
    {0x04060203, "MovieLayerNoOp", 2, nullptr},
    {0x04060304, "JumpMovieLayerClip", 3, nullptr},
};

}  // namespace

int RegisterMotionCommands() {
  return RegisterOpcodeGroup("motions", kMotionOps) && RegisterOpcodeGroup("image buffers", kImageBufferOps) &&
         RegisterOpcodeGroup("layer animations", kLayerAnimOps) && RegisterOpcodeGroup("movie layers", kMovieLayerOps);
}
