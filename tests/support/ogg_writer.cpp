#include "support/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <fstream>
#include <numbers>

namespace test_support {

namespace {

void append_pages(ogg_stream_state& stream, std::string& out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&stream, &page) != 0 : ogg_stream_pageout(&stream, &page) != 0) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
  }
}

void put_length(std::string& out, std::size_t length) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(length >> (8 * i) & 0xFF);
}

// The comment header the encoder made (its type, "vorbis" and the vendor
// text), holding one comment instead of none.
std::string with_comment(const ogg_packet& empty, const std::string& text) {
  const auto* bytes = reinterpret_cast<const char*>(empty.packet);
  std::size_t vendor = 0;
  for (int i = 0; i < 4; ++i) vendor |= static_cast<std::size_t>(static_cast<unsigned char>(bytes[7 + i])) << (8 * i);
  std::string out(bytes, 11 + vendor);
  put_length(out, 1);
  put_length(out, text.size());
  out += text;
  out += '\x01';  // the framing bit
  return out;
}

}  // namespace

std::string tone_ogg(const Tone& tone) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, tone.channels, tone.rate, 0.4f) != 0) {
    vorbis_info_clear(&info);
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  std::string out;
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  // A long comment is written here: the encoder grows its packet a few
  // hundred bytes at a time, which takes minutes for megabytes under ASan.
  std::string long_comment;
  if (tone.comment_bytes > 0) {
    long_comment = with_comment(header_comment, "COMMENT=" + std::string(tone.comment_bytes, 'c'));
    header_comment.packet = reinterpret_cast<unsigned char*>(long_comment.data());
    header_comment.bytes = static_cast<long>(long_comment.size());
  }
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  append_pages(stream, out, true);

  const long total = std::lround(tone.seconds * tone.rate);
  constexpr long kChunk = 1024;
  for (long done = 0; done <= total; done += kChunk) {
    const long count = std::min(kChunk, total - done);
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(done + i) / tone.rate;
        const auto sample = static_cast<float>(tone.amplitude * std::sin(2 * std::numbers::pi * tone.frequency * t));
        for (int c = 0; c < tone.channels; ++c) {
          const auto at = static_cast<std::size_t>(c);
          buffer[c][i] = at < tone.levels.size() ? static_cast<float>(sample * tone.levels[at]) : sample;
        }
      }
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(std::max(count, 0L)));  // 0: the end
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        append_pages(stream, out, false);
      }
    }
    if (count <= 0) break;
  }
  append_pages(stream, out, true);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

bool write_tone_ogg(const std::string& path, const Tone& tone) {
  const std::string bytes = tone_ogg(tone);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return !bytes.empty() && static_cast<bool>(file);
}

}  // namespace test_support

// libvorbisenc leaves a block of its own set-up behind once vorbis_info_clear
// has run for a sound of more than two channels. The encoder is the tests'
// tool (the program only decodes), so the leak checker lets it be.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_encode_setup_init\n"; }
