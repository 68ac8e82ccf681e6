#!/usr/bin/python3
"""Builds tiny synthetic speech models for the engine tests.

Usage: make_speech_models.py OUTPUT_FOLDER

The models have the input and output names, element types and shapes of the
real Parakeet and Canary models, and turn a simple audio code into known
token ids:

- token id k is a constant block of amplitude k/100; frames are hops of 800
  samples and the feature extractor reads the sample at each frame's centre;
- the encoders turn a frame back into its id, and a frame with the same id as
  the frame before it into 0 (silence), so a held block counts once;
- the Parakeet joint emits a frame's id once, then blank;
- the Canary decoder emits the encoder's ids in order, then end-of-text.

Written to OUTPUT_FOLDER:
  parakeet/  nemo128.onnx, encoder-model.int8.onnx,
             decoder_joint-model.int8.onnx, vocab.txt
  canary/    nemo128.onnx, encoder-model.int8.onnx,
             decoder-model.int8.onnx, vocab.txt
  variants/  broken or special models for the error paths:
             nemo128-renamed.onnx       "features_lens" is called "x"
             encoder-long-lengths.onnx  Parakeet encoded_lengths too large
             joint-always.onnx          always emits token 1
             joint-dynamic-state.onnx   input_states_1 with an open first dim
             decoder-loop.onnx          Canary decoder that never ends
             decoder-mems-3d.onnx       decoder_mems declared 3-D
             decoder-mems-dynamic.onnx  decoder_mems with an open first dim

Needs Debian's python3-onnx; run it with /usr/bin/python3.
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

HOP = 800
PARAKEET_V = 7  # vocabulary list length (ids 0..6)
CANARY_V = 64   # logits width
CANARY_EOT = 50
STATE_LAYERS = 2
STATE_WIDTH = 3
MEMS_LAYERS = 2
MEMS_HIDDEN = 4

PARAKEET_VOCAB = [
    "<blk> 0",
    "\u2581hello 1",
    "\u2581world 2",
    ", 3",
    "\u2581again 4",
    "\u2581six 6",
]

CANARY_VOCAB = [
    "<unk> 0",
    "\u2581hello 1",
    "\u2581world 2",
    ", 3",
    "\u2581again 4",
    "\u2581six 6",
    "<|endoftext|> 50",
    "<|startofcontext|> 51",
    "<|startoftranscript|> 52",
    "<|emo:undefined|> 53",
    "<|en|> 54",
    "<|de|> 55",
    "<|pnc|> 56",
    "<|nopnc|> 57",
    "<|itn|> 58",
    "<|noitn|> 59",
    "<|notimestamp|> 60",
    "<|nodiarize|> 61",
]


def const(name, values, dtype):
    return numpy_helper.from_array(np.array(values, dtype=dtype), name)


def tensor(name, elem, shape):
    return helper.make_tensor_value_info(name, elem, shape)


def save(graph, path):
    model = helper.make_model(graph, producer_name="talvero-tests",
                              opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model, full_check=True)
    onnx.save(model, path)


def preprocessor(lens_name="features_lens"):
    """waveforms [1, N] -> features [1, 1, F] (frame-centre samples),
    lens = (waveforms_lens + 399) / 800."""
    nodes = [
        helper.make_node("Slice", ["waveforms", "start", "end", "axis1", "step"], ["picked"]),
        helper.make_node("Unsqueeze", ["picked", "axis1"], ["features"]),
        helper.make_node("Add", ["waveforms_lens", "half_hop"], ["rounded"]),
        helper.make_node("Div", ["rounded", "hop"], [lens_name]),
    ]
    init = [
        const("start", [HOP // 2], np.int64),
        const("end", [2**62], np.int64),
        const("axis1", [1], np.int64),
        const("step", [HOP], np.int64),
        const("half_hop", [HOP // 2 - 1], np.int64),
        const("hop", [HOP], np.int64),
    ]
    return helper.make_graph(
        nodes, "nemo128",
        [tensor("waveforms", TensorProto.FLOAT, [1, "samples"]),
         tensor("waveforms_lens", TensorProto.INT64, [1])],
        [tensor("features", TensorProto.FLOAT, [1, 1, "frames"]),
         tensor(lens_name, TensorProto.INT64, [1])],
        init)


def collapsed_ids_nodes():
    """audio_signal [1, 1, F], length [1] -> ids [L]: the frame ids, with a
    frame equal to its predecessor set to 0."""
    nodes = [
        helper.make_node("Reshape", ["audio_signal", "flat_shape"], ["flat"]),
        helper.make_node("Slice", ["flat", "zero1", "length", "zero1"], ["valid"]),
        helper.make_node("Mul", ["valid", "hundred"], ["scaled"]),
        helper.make_node("Round", ["scaled"], ["rounded"]),
        helper.make_node("Cast", ["rounded"], ["raw_ids"], to=TensorProto.INT64),
        helper.make_node("Slice", ["raw_ids", "zero1", "minus1", "zero1"], ["head"]),
        helper.make_node("Concat", ["minus1", "head"], ["previous"], axis=0),
        helper.make_node("Equal", ["raw_ids", "previous"], ["repeated"]),
        helper.make_node("Where", ["repeated", "zero_scalar", "raw_ids"], ["ids"]),
    ]
    init = [
        const("flat_shape", [-1], np.int64),
        const("zero1", [0], np.int64),
        const("minus1", [-1], np.int64),
        const("hundred", 100.0, np.float32),
        const("zero_scalar", 0, np.int64),
    ]
    return nodes, init


ENCODER_INPUTS = [
    tensor("audio_signal", TensorProto.FLOAT, [1, 1, "frames"]),
    tensor("length", TensorProto.INT64, [1]),
]


def parakeet_encoder(extra_length=0):
    """-> outputs [1, V+1, L]: one-hot ids over the first V rows, frame index
    t+1 in the last row; encoded_lengths = length (+ extra_length)."""
    nodes, init = collapsed_ids_nodes()
    nodes += [
        helper.make_node("OneHot", ["ids", "depth", "off_on"], ["onehot"], axis=0),
        helper.make_node("Shape", ["ids"], ["count1"]),
        helper.make_node("Squeeze", ["count1"], ["count"]),
        helper.make_node("Add", ["count", "one_scalar"], ["limit"]),
        helper.make_node("Range", ["one_scalar", "limit", "one_scalar"], ["index"]),
        helper.make_node("Cast", ["index"], ["index_f"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["index_f", "zero1"], ["index_row"]),
        helper.make_node("Concat", ["onehot", "index_row"], ["rows"], axis=0),
        helper.make_node("Unsqueeze", ["rows", "zero1"], ["outputs"]),
        helper.make_node("Add", ["length", "extra"], ["encoded_lengths"]),
    ]
    init += [
        const("depth", [PARAKEET_V], np.int64),
        const("off_on", [0.0, 1.0], np.float32),
        const("one_scalar", 1, np.int64),
        const("extra", [extra_length], np.int64),
    ]
    return helper.make_graph(
        nodes, "parakeet_encoder", ENCODER_INPUTS,
        [tensor("outputs", TensorProto.FLOAT, [1, PARAKEET_V + 1, "frames"]),
         tensor("encoded_lengths", TensorProto.INT64, [1])],
        init)


def parakeet_joint(always_emit=False, dynamic_state=False):
    """One frame f = [one-hot id (V), index]. Emits the id unless the state
    already holds this frame's index; the state then becomes the index.
    outputs = [scores (V), five duration scores of 10]."""
    state_shape = ["layers" if dynamic_state else STATE_LAYERS, "batch", STATE_WIDTH]
    nodes = [
        helper.make_node("Reshape", ["encoder_outputs", "flat_shape"], ["frame"]),
        helper.make_node("Slice", ["frame", "vocab_end", "index_end", "zero1"], ["index"]),
    ]
    blank = [0.0] * PARAKEET_V
    blank[0] = 1.0
    always = [0.0] * PARAKEET_V
    always[1] = 1.0
    init = [
        const("flat_shape", [-1], np.int64),
        const("zero1", [0], np.int64),
        const("vocab_end", [PARAKEET_V], np.int64),
        const("index_end", [PARAKEET_V + 1], np.int64),
        const("durations", [10.0] * 5, np.float32),
        const("out_shape", [1, 1, 1, PARAKEET_V + 5], np.int64),
    ]
    if always_emit:
        init.append(const("scores", always, np.float32))
    else:
        nodes += [
            helper.make_node("Slice", ["frame", "zero1", "vocab_end", "zero1"], ["tokens"]),
            helper.make_node("ReduceMax", ["input_states_1"], ["seen"], keepdims=0),
            helper.make_node("Equal", ["index", "seen"], ["emitted"]),
            helper.make_node("Where", ["emitted", "blank_scores", "tokens"], ["scores"]),
        ]
        init.append(const("blank_scores", blank, np.float32))
    nodes += [
        helper.make_node("Concat", ["scores", "durations"], ["joined"], axis=0),
        helper.make_node("Reshape", ["joined", "out_shape"], ["outputs"]),
        helper.make_node("Shape", ["input_states_1"], ["state_shape"]),
        helper.make_node("Expand", ["index", "state_shape"], ["output_states_1"]),
        helper.make_node("Identity", ["input_states_2"], ["output_states_2"]),
    ]
    return helper.make_graph(
        nodes, "parakeet_joint",
        [tensor("encoder_outputs", TensorProto.FLOAT, [1, PARAKEET_V + 1, 1]),
         tensor("targets", TensorProto.INT32, [1, 1]),
         tensor("target_length", TensorProto.INT32, [1]),
         tensor("input_states_1", TensorProto.FLOAT, state_shape),
         tensor("input_states_2", TensorProto.FLOAT, [STATE_LAYERS, "batch", STATE_WIDTH])],
        [tensor("outputs", TensorProto.FLOAT, [1, 1, 1, PARAKEET_V + 5]),
         tensor("output_states_1", TensorProto.FLOAT, state_shape),
         tensor("output_states_2", TensorProto.FLOAT, [STATE_LAYERS, "batch", STATE_WIDTH])],
        init)


def canary_encoder():
    """-> encoder_embeddings [1, K+1, 1]: the non-zero collapsed ids followed
    by end-of-text, as floats; encoder_mask int64 ones [1, K+1]."""
    nodes, init = collapsed_ids_nodes()
    nodes += [
        helper.make_node("NonZero", ["ids"], ["where"]),
        helper.make_node("Reshape", ["where", "flat_shape"], ["positions"]),
        helper.make_node("Gather", ["ids", "positions"], ["spoken"], axis=0),
        helper.make_node("Concat", ["spoken", "eot"], ["sequence"], axis=0),
        helper.make_node("Cast", ["sequence"], ["sequence_f"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["sequence_f", "axes02"], ["encoder_embeddings"]),
        helper.make_node("Mul", ["sequence", "zero_scalar"], ["zeros"]),
        helper.make_node("Add", ["zeros", "one_scalar"], ["ones"]),
        helper.make_node("Unsqueeze", ["ones", "zero1"], ["encoder_mask"]),
    ]
    init += [
        const("eot", [CANARY_EOT], np.int64),
        const("axes02", [0, 2], np.int64),
        const("one_scalar", 1, np.int64),
    ]
    return helper.make_graph(
        nodes, "canary_encoder", ENCODER_INPUTS,
        [tensor("encoder_embeddings", TensorProto.FLOAT, [1, "tokens", 1]),
         tensor("encoder_mask", TensorProto.INT64, [1, "tokens"])],
        init)


DECODER_INPUTS = [
    tensor("input_ids", TensorProto.INT64, [1, "count"]),
    tensor("encoder_embeddings", TensorProto.FLOAT, [1, "tokens", 1]),
    tensor("encoder_mask", TensorProto.INT64, [1, "tokens"]),
]


def canary_decoder(loop=False):
    """g = memory positions + input count - 9 tokens generated so far; the
    last logits row is one-hot(sequence[clamp(g, 0, K)]) (or one of 1..4 in
    turn when `loop`), earlier rows one-hot(end-of-text). The memory grows by
    the input count."""
    nodes = [
        helper.make_node("Reshape", ["encoder_embeddings", "flat_shape"], ["sequence_f"]),
        helper.make_node("Cast", ["sequence_f"], ["sequence"], to=TensorProto.INT64),
        helper.make_node("Shape", ["decoder_mems"], ["mems_shape"]),
        helper.make_node("Gather", ["mems_shape", "two_scalar"], ["positions"], axis=0),
        helper.make_node("Shape", ["input_ids"], ["ids_shape"]),
        helper.make_node("Gather", ["ids_shape", "one_scalar"], ["count"], axis=0),
        helper.make_node("Add", ["positions", "count"], ["seen"]),
        helper.make_node("Sub", ["seen", "prompt_length"], ["generated"]),
    ]
    if loop:
        nodes += [
            helper.make_node("Mod", ["generated", "four_scalar"], ["cycle"]),
            helper.make_node("Add", ["cycle", "one_scalar"], ["next"]),
        ]
    else:
        nodes += [
            helper.make_node("Shape", ["sequence"], ["sequence_shape"]),
            helper.make_node("Gather", ["sequence_shape", "zero_scalar"], ["sequence_length"], axis=0),
            helper.make_node("Sub", ["sequence_length", "one_scalar"], ["last"]),
            helper.make_node("Min", ["generated", "last"], ["upper"]),
            helper.make_node("Max", ["upper", "zero_scalar"], ["clamped"]),
            helper.make_node("Gather", ["sequence", "clamped"], ["next"], axis=0),
        ]
    nodes += [
        helper.make_node("Unsqueeze", ["next", "zero1"], ["next1"]),
        helper.make_node("OneHot", ["next1", "depth", "off_on"], ["last_row"], axis=-1),
        helper.make_node("Sub", ["count", "one_scalar"], ["earlier"]),
        helper.make_node("Unsqueeze", ["earlier", "zero1"], ["earlier1"]),
        helper.make_node("Concat", ["earlier1", "depth"], ["earlier_shape"], axis=0),
        helper.make_node("Expand", ["eot_row", "earlier_shape"], ["earlier_rows"]),
        helper.make_node("Concat", ["earlier_rows", "last_row"], ["rows"], axis=0),
        helper.make_node("Unsqueeze", ["rows", "zero1"], ["logits"]),
        helper.make_node("Unsqueeze", ["count", "zero1"], ["count1"]),
        helper.make_node("Concat", ["layers_batch", "count1", "hidden"], ["grow_shape"], axis=0),
        helper.make_node("ConstantOfShape", ["grow_shape"], ["grow"],
                         value=helper.make_tensor("zero", TensorProto.FLOAT, [1], [0.0])),
        helper.make_node("Concat", ["decoder_mems", "grow"], ["decoder_hidden_states"], axis=2),
    ]
    eot_row = [0.0] * CANARY_V
    eot_row[CANARY_EOT] = 1.0
    init = [
        const("flat_shape", [-1], np.int64),
        const("zero1", [0], np.int64),
        const("one_scalar", 1, np.int64),
        const("two_scalar", 2, np.int64),
        const("prompt_length", 9, np.int64),
        const("depth", [CANARY_V], np.int64),
        const("off_on", [0.0, 1.0], np.float32),
        const("eot_row", [eot_row], np.float32),
        const("layers_batch", [MEMS_LAYERS, 1], np.int64),
        const("hidden", [MEMS_HIDDEN], np.int64),
        const("four_scalar", 4, np.int64) if loop else const("zero_scalar", 0, np.int64),
    ]
    return helper.make_graph(
        nodes, "canary_decoder",
        DECODER_INPUTS + [tensor("decoder_mems", TensorProto.FLOAT,
                                 [MEMS_LAYERS, "batch", "positions", MEMS_HIDDEN])],
        [tensor("logits", TensorProto.FLOAT, [1, "count", CANARY_V]),
         tensor("decoder_hidden_states", TensorProto.FLOAT,
                [MEMS_LAYERS, "batch", "grown", MEMS_HIDDEN])],
        init)


def declared_mems_decoder(mems_shape):
    """A decoder that only declares an unusable decoder_mems; the engine must
    refuse it before running."""
    nodes = [
        helper.make_node("Cast", ["input_ids"], ["ids_f"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["ids_f", "two1"], ["logits"]),
        helper.make_node("Identity", ["decoder_mems"], ["decoder_hidden_states"]),
    ]
    return helper.make_graph(
        nodes, "declared_mems_decoder",
        DECODER_INPUTS + [tensor("decoder_mems", TensorProto.FLOAT, mems_shape)],
        [tensor("logits", TensorProto.FLOAT, [1, "count", 1]),
         tensor("decoder_hidden_states", TensorProto.FLOAT, mems_shape)],
        [const("two1", [2], np.int64)])


def write_vocab(path, lines):
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_speech_models.py OUTPUT_FOLDER")
    root = sys.argv[1]
    parakeet = os.path.join(root, "parakeet")
    canary = os.path.join(root, "canary")
    variants = os.path.join(root, "variants")
    for folder in (parakeet, canary, variants):
        os.makedirs(folder, exist_ok=True)

    save(preprocessor(), os.path.join(parakeet, "nemo128.onnx"))
    save(parakeet_encoder(), os.path.join(parakeet, "encoder-model.int8.onnx"))
    save(parakeet_joint(), os.path.join(parakeet, "decoder_joint-model.int8.onnx"))
    write_vocab(os.path.join(parakeet, "vocab.txt"), PARAKEET_VOCAB)

    save(preprocessor(), os.path.join(canary, "nemo128.onnx"))
    save(canary_encoder(), os.path.join(canary, "encoder-model.int8.onnx"))
    save(canary_decoder(), os.path.join(canary, "decoder-model.int8.onnx"))
    write_vocab(os.path.join(canary, "vocab.txt"), CANARY_VOCAB)

    save(preprocessor(lens_name="x"), os.path.join(variants, "nemo128-renamed.onnx"))
    save(parakeet_encoder(extra_length=5), os.path.join(variants, "encoder-long-lengths.onnx"))
    save(parakeet_joint(always_emit=True), os.path.join(variants, "joint-always.onnx"))
    save(parakeet_joint(dynamic_state=True), os.path.join(variants, "joint-dynamic-state.onnx"))
    save(canary_decoder(loop=True), os.path.join(variants, "decoder-loop.onnx"))
    save(declared_mems_decoder([MEMS_LAYERS, "positions", MEMS_HIDDEN]),
         os.path.join(variants, "decoder-mems-3d.onnx"))
    save(declared_mems_decoder(["layers", "batch", "positions", MEMS_HIDDEN]),
         os.path.join(variants, "decoder-mems-dynamic.onnx"))


if __name__ == "__main__":
    main()
