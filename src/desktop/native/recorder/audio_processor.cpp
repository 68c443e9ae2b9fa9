/*
 * Cancels the echo of one sound block in another with WebRTC, working on mono mixes of the stereo
 * input. Each chunk passes through scratch buffers kept in the handle, and the result reaches the
 * caller's near block only when both WebRTC calls succeed. The canceller adapts across chunks, so
 * a handle belongs to one continuous pair of streams, and calls on it must not overlap.
 */
#include "desktop/native/recorder/audio_processor.hpp"

#include <array>
#include <memory>

#include <webrtc/modules/audio_processing/include/audio_processing.h>

struct AudioProcessor {
  std::unique_ptr<webrtc::AudioProcessing> apm;
  std::array<float, 480> far{}, near{}, out{};
};

namespace {
constexpr int kChunk = 480;
}

extern "C" {

AudioProcessor* audio_processor_create() {
  webrtc::Config config;
  // The far end is what the application played, captured from its own output: the delay to
  // the microphone is unknown, so the canceller finds it itself.
  config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
  config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
  config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
  auto processor = std::make_unique<AudioProcessor>();
  processor->apm.reset(webrtc::AudioProcessing::Create(config));
  if (!processor->apm) return nullptr;
  auto* aec = processor->apm->echo_cancellation();
  aec->enable_drift_compensation(false);
  aec->set_suppression_level(webrtc::EchoCancellation::kHighSuppression);
  aec->Enable(true);
  return processor.release();
}

void audio_processor_process(AudioProcessor* p, const float* far, float* near,
                             std::uint32_t frames) {
  if (!p || !far || !near || frames < kChunk) return;
  const webrtc::StreamConfig mono(48000, 1);
  // For 1000 frames the chunks start at 0 and 480; 960 + 480 exceeds 1000, so the last 40 frames
  // are not processed.
  for (std::uint32_t chunk = 0; chunk + kChunk <= frames; chunk += kChunk) {
    const float* f = far + chunk * 2;
    float* n = near + chunk * 2;
    for (int i = 0; i < kChunk; ++i) {
      p->far[i] = (f[2 * i] + f[2 * i + 1]) * 0.5f;
      p->near[i] = (n[2 * i] + n[2 * i + 1]) * 0.5f;
    }
    const float* far_in[] = {p->far.data()};
    float* far_out[] = {p->far.data()};  // the render stream's output is not used
    const float* near_in[] = {p->near.data()};
    float* near_out[] = {p->out.data()};
    if (p->apm->ProcessReverseStream(far_in, mono, mono, far_out) != 0) continue;
    // With echo cancellation on, ProcessStream expects a delay to be set before every call; zero
    // will do, as delay-agnostic mode estimates the real one.
    p->apm->set_stream_delay_ms(0);
    if (p->apm->ProcessStream(near_in, mono, mono, near_out) != 0) continue;
    for (int i = 0; i < kChunk; ++i) n[2 * i] = n[2 * i + 1] = p->out[i];
  }
}

void audio_processor_free(AudioProcessor* processor) {
  delete processor;
}
}
