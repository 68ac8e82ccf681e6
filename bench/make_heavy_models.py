#!/usr/bin/python3
"""Builds Parakeet-shaped models with realistic compute for engine_bench.

Usage: make_heavy_models.py OUTPUT_FOLDER [GFLOP_PER_SECOND]

The test models (tests/support/make_speech_models.py) run in microseconds, so
the engine's share of a job measured on them says nothing. These keep the
test models' names, shapes and answers (the same audio code decodes to the
same text) and add weight:

- the encoder runs every frame through LAYERS blocks of matmuls at width
  1024 (four 1024x1024 projections and a 1024->4096->1024 feed-forward pair,
  tanh between them), about GFLOP_PER_SECOND (default 12) billion floating
  point operations per second of audio, about what a 0.6 B parameter
  conformer encoder costs;
- the joint projects each frame to 640 and then to 8193 scores, the cost of
  the real output layer.

Each heavy branch ends in its mean times 1e-6, added to every output value:
it depends on the input, so the runtime cannot fold it away, and a uniform
shift changes no argmax and no comparison the decoding relies on.

Written to OUTPUT_FOLDER/parakeet: nemo128.onnx, encoder-model.onnx,
decoder_joint-model.onnx, vocab.txt. The layers share one set of weights
(about 40 MB), so the files stay small while the arithmetic is the real one.
"""

import os
import sys

import numpy as np
from onnx import TensorProto, helper

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import make_speech_models as toy  # noqa: E402

WIDTH = 1024
FFN = 4096
FRAMES_PER_SECOND = 16000 / toy.HOP
JOINT_HIDDEN = 640
JOINT_VOCAB = 8193
SHIFT = 1e-6


def layers_for(gflop_per_second):
    per_frame_layer = 2 * (4 * WIDTH * WIDTH + 2 * WIDTH * FFN)
    return max(1, round(gflop_per_second * 1e9 / FRAMES_PER_SECOND / per_frame_layer))


def weights(rng, name, rows, cols):
    values = rng.standard_normal((rows, cols)).astype(np.float32) / np.sqrt(rows)
    return toy.const(name, values, np.float32)


def with_heavy_branch(graph, name, weights_and_constants, heavy_nodes):
    """The test model `graph` whose "outputs" are shifted by the mean of the
    heavy branch's last value times SHIFT."""
    nodes = list(graph.node)
    for node in nodes:
        if "outputs" in node.output:
            node.output[list(node.output).index("outputs")] = "light_outputs"
    last = heavy_nodes[-1].output[0]
    nodes += heavy_nodes + [
        helper.make_node("ReduceMean", [last], ["heavy_mean"], keepdims=0),
        helper.make_node("Mul", ["heavy_mean", "shift"], ["heavy_shift"]),
        helper.make_node("Add", ["light_outputs", "heavy_shift"], ["outputs"]),
    ]
    init = list(graph.initializer) + [toy.const("shift", SHIFT, np.float32)] + weights_and_constants
    return helper.make_graph(nodes, name, list(graph.input), list(graph.output), init)


def heavy_encoder(rng, layers):
    init = [
        toy.const("frame_column", [-1, 1], np.int64),
        weights(rng, "w_in", 1, WIDTH),
        weights(rng, "w_q", WIDTH, WIDTH),
        weights(rng, "w_k", WIDTH, WIDTH),
        weights(rng, "w_v", WIDTH, WIDTH),
        weights(rng, "w_o", WIDTH, WIDTH),
        weights(rng, "w_up", WIDTH, FFN),
        weights(rng, "w_down", FFN, WIDTH),
    ]
    nodes = [
        helper.make_node("Reshape", ["audio_signal", "frame_column"], ["column"]),
        helper.make_node("MatMul", ["column", "w_in"], ["h0"]),
    ]
    step = "h0"
    for layer in range(layers):
        for name in ("w_q", "w_k", "w_v", "w_o", "w_up", "w_down"):
            out = f"l{layer}_{name}"
            nodes.append(helper.make_node("MatMul", [step, name], [out + "_mm"]))
            nodes.append(helper.make_node("Tanh", [out + "_mm"], [out]))
            step = out
    return with_heavy_branch(toy.parakeet_encoder(), "parakeet_encoder_heavy", init, nodes)


def heavy_joint(rng):
    init = [
        toy.const("row_shape", [1, toy.PARAKEET_V + 1], np.int64),
        weights(rng, "w_enc", toy.PARAKEET_V + 1, JOINT_HIDDEN),
        weights(rng, "w_out", JOINT_HIDDEN, JOINT_VOCAB),
    ]
    nodes = [
        helper.make_node("Reshape", ["encoder_outputs", "row_shape"], ["row"]),
        helper.make_node("MatMul", ["row", "w_enc"], ["hidden_mm"]),
        helper.make_node("Tanh", ["hidden_mm"], ["hidden"]),
        helper.make_node("MatMul", ["hidden", "w_out"], ["logits"]),
    ]
    return with_heavy_branch(toy.parakeet_joint(), "parakeet_joint_heavy", init, nodes)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make_heavy_models.py OUTPUT_FOLDER [GFLOP_PER_SECOND]")
    gflop = float(sys.argv[2]) if len(sys.argv) == 3 else 12.0
    folder = os.path.join(sys.argv[1], "parakeet")
    os.makedirs(folder, exist_ok=True)
    rng = np.random.default_rng(19)
    layers = layers_for(gflop)
    toy.save(toy.preprocessor(), os.path.join(folder, "nemo128.onnx"))
    toy.save(heavy_encoder(rng, layers), os.path.join(folder, "encoder-model.onnx"))
    toy.save(heavy_joint(rng), os.path.join(folder, "decoder_joint-model.onnx"))
    toy.write_vocab(os.path.join(folder, "vocab.txt"), toy.PARAKEET_VOCAB)
    print(f"encoder: {layers} layers at width {WIDTH}, "
          f"{layers * 2 * (4 * WIDTH * WIDTH + 2 * WIDTH * FFN) * FRAMES_PER_SECOND / 1e9:.1f} GFLOP per second of audio")


if __name__ == "__main__":
    main()
