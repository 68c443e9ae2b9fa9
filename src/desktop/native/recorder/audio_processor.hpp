#pragma once
// The echo canceller that the recorder runs on the microphone against the application's own
// sound: 48 kHz mono streams, echo cancellation only, in 10 ms chunks.
#include <cstdint>

extern "C" {
struct AudioProcessor;
AudioProcessor* audio_processor_create();
// far and near are interleaved stereo blocks of `frames` frames; near is replaced, chunk by
// 480-frame chunk, by the echo-cancelled mono sound on both channels. Trailing frames past the
// last whole chunk stay as they were; a chunk the canceller refuses stays too. Nothing for a
// null argument or fewer than 480 frames.
void audio_processor_process(AudioProcessor* processor, const float* far, float* near,
                             std::uint32_t frames);
void audio_processor_free(AudioProcessor* processor);
}
