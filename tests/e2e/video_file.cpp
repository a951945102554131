/*
 * Decodes a media file with FFmpeg's libavformat and libavcodec. Input owns the demuxer, decoder,
 * frame and packet. Its Open picks the best stream of one type, and its Decode feeds that stream's
 * packets to the decoder, hands each decoded frame to a callback and finally flushes. ReadVideo
 * fills VideoInfo from the stream parameters and copies each frame's planes into a reused Picture
 * with its time in frames. ReadSound converts each audio frame to interleaved stereo floats at the
 * same rate and appends them.
 */
#include "video_file.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace e2e {
namespace {

struct Input {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  int stream = -1;
  // Open can fail partway, so the destructor releases whatever was made.
  ~Input() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
  bool Open(const std::string& path, AVMediaType type, std::string* error) {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
      return *error = "cannot open " + path, false;
    if (avformat_find_stream_info(format, nullptr) < 0) return *error = "no stream info", false;
    stream = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    if (stream < 0) return *error = "no such stream", false;
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    // Zero lets libavcodec choose the number of decoding threads.
    codec->thread_count = 0;
    if (avcodec_open2(codec, decoder, nullptr) < 0) return *error = "cannot open the decoder", false;
    return true;
  }
  // Calls got for every decoded frame.
  bool Decode(const std::function<void(AVFrame*)>& got, std::string* error) {
    // EAGAIN (the decoder wants more input) and EOF (after the flush) both end a drain
    // successfully. Each frame is unreferenced after the callback, so the callback must copy
    // anything it keeps.
    auto drain = [&]() -> bool {
      for (;;) {
        int rc = avcodec_receive_frame(codec, frame);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return *error = "decoding failed", false;
        got(frame);
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      // Packets of other streams, such as the audio when reading video, are skipped but still
      // unreferenced.
      if (packet->stream_index == stream) {
        if (avcodec_send_packet(codec, packet) < 0) return *error = "bad packet", false;
        if (!drain()) return false;
      }
      av_packet_unref(packet);
    }
    // A null packet puts the decoder into draining, so frames it held back come out. A read error
    // ends the loop just as the end of the file does.
    avcodec_send_packet(codec, nullptr);
    return drain();
  }
};

}  // namespace

bool ReadVideo(const std::string& path, VideoInfo* info, const std::function<void(const Picture&)>& picture,
               std::string* error) {
  Input in;
  if (!in.Open(path, AVMEDIA_TYPE_VIDEO, error)) return false;
  const AVStream* v = in.format->streams[in.stream];
  info->container = in.format->iformat->name;
  info->videoCodec = avcodec_get_name(v->codecpar->codec_id);
  info->width = v->codecpar->width;
  info->height = v->codecpar->height;
  info->frameRateNum = v->avg_frame_rate.num;
  info->frameRateDen = v->avg_frame_rate.den;
  info->bt709 = v->codecpar->color_space == AVCOL_SPC_BT709;
  info->limitedRange = v->codecpar->color_range == AVCOL_RANGE_MPEG;
  // The audio stream is optional; without one, the audio fields keep their empty defaults.
  int audio = av_find_best_stream(in.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio >= 0) {
    const AVCodecParameters* a = in.format->streams[audio]->codecpar;
    info->audioCodec = avcodec_get_name(a->codec_id);
    info->sampleRate = a->sample_rate;
    info->channels = a->ch_layout.nb_channels;
  }
  // Rescaling into the inverse frame rate counts frames. For example, a timestamp of 1024 with
  // time base 1/15360 at 30/1 gives 1024*30/15360 = 2.
  const AVRational frameTime = av_inv_q(v->avg_frame_rate);
  Picture p;
  return in.Decode(
      [&](AVFrame* f) {
        p.width = f->width;
        p.height = f->height;
        p.rgb = f->format == AV_PIX_FMT_BGR0;
        // Frames in other pixel formats are skipped without an error.
        if (!p.rgb && f->format != AV_PIX_FMT_YUV420P) return;  // not what the recorder writes
        for (int i = 0; i < (p.rgb ? 1 : 3); ++i) {
          // In 4:2:0 the chroma planes have half the rows, for example 200 for a height of 400.
          const int rows = i == 0 ? f->height : f->height / 2;
          p.strides[i] = f->linesize[i];
          // The copy spans linesize*rows bytes, padding included, so a reader finds row r at
          // r*stride.
          p.planes[i].assign(f->data[i], f->data[i] + static_cast<size_t>(f->linesize[i]) * rows);
        }
        p.pts = av_rescale_q(f->best_effort_timestamp, v->time_base, frameTime);
        picture(p);
      },
      error);
}

bool ReadSound(const std::string& path, std::vector<float>* samples, int* rate, std::string* error) {
  Input in;
  if (!in.Open(path, AVMEDIA_TYPE_AUDIO, error)) return false;
  *rate = in.codec->sample_rate;
  SwrContext* swr = nullptr;
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, *rate, &in.codec->ch_layout, in.codec->sample_fmt,
                          *rate, 0, nullptr) < 0 ||
      swr_init(swr) < 0)
    return *error = "cannot convert the sound", false;
  bool ok = in.Decode(
      [&](AVFrame* f) {
        const size_t at = samples->size();
        // The vector grows by nb_samples*2 floats to give swr_convert room at the tail. It then
        // shrinks to what was really produced, so a negative result appends nothing.
        samples->resize(at + static_cast<size_t>(f->nb_samples) * 2);
        // Interleaved output uses a single plane pointer.
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples->data() + at)};
        int got = swr_convert(swr, out, f->nb_samples, const_cast<const uint8_t**>(f->extended_data),
                              f->nb_samples);
        samples->resize(at + static_cast<size_t>(std::max(got, 0)) * 2);
      },
      error);
  swr_free(&swr);
  return ok;
}

}  // namespace e2e
