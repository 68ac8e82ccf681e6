import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LOOP_SAFETY_TIMEOUT_MS, UiSoundPlayer, type SoundElement } from "./uiSounds";

class FakeElement implements SoundElement {
  src = "";
  loop = false;
  volume = 1;
  preload = "";
  currentTime = 0;
  playing = false;
  plays = 0;
  play = vi.fn(async () => {
    this.plays += 1;
    this.playing = true;
  });
  pause = vi.fn(() => {
    this.playing = false;
  });
}

function setUp(enabled = { value: true }) {
  const elements: FakeElement[] = [];
  const player = new UiSoundPlayer(() => enabled.value, {
    createElement: () => {
      const element = new FakeElement();
      elements.push(element);
      return element;
    },
    loadSource: async (url) => `blob:${url}`,
  });
  // Created in the order start, stop, transcribing, completion.
  const cue = (index: number) => elements[index];
  return { player, enabled, elements, start: () => cue(0), stop: () => cue(1), loop: () => cue(2), done: () => cue(3) };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

describe("UiSoundPlayer", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("plays nothing and creates nothing while sounds are off", async () => {
    const { player, elements } = setUp({ value: false });
    player.play("start");
    player.startLoop();
    await settle();
    expect(elements).toHaveLength(0);
  });

  it("creates the four elements on first use with their volumes and blob sources", async () => {
    const { player, elements, start, stop, loop, done } = setUp();
    player.play("start");
    await settle();
    expect(elements).toHaveLength(4);
    expect([start(), stop(), loop(), done()].map((e) => e.volume)).toEqual([0.75, 0.3375, 0.6375, 0.75]);
    expect(loop().loop).toBe(true);
    expect(start().src).toMatch(/^blob:.*start-mic/);
    expect(start().plays).toBe(1);
  });

  it("stops the loop before a cue and does not restart a loop already playing", async () => {
    const { player, loop, done } = setUp();
    player.startLoop();
    await settle();
    loop().currentTime = 0.8;
    player.startLoop();
    await settle();
    expect(loop().plays).toBe(1);
    expect(loop().currentTime).toBe(0.8);

    player.play("completion");
    await settle();
    expect(loop().playing).toBe(false);
    expect(loop().currentTime).toBe(0);
    expect(done().plays).toBe(1);
  });

  it("ends the loop after the safety timeout", async () => {
    const { player, loop } = setUp();
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    player.startLoop();
    await settle();
    await vi.advanceTimersByTimeAsync(LOOP_SAFETY_TIMEOUT_MS);
    expect(loop().playing).toBe(false);
    expect(log).toHaveBeenCalledWith("Stopped UI transcribing sound after safety timeout.");
    log.mockRestore();
  });

  it("reads the setting at each call: switched off, stopAll silences the loop and no cue plays", async () => {
    const { player, enabled, loop, start } = setUp();
    player.startLoop();
    await settle();
    enabled.value = false;
    player.stopAll();
    player.play("start");
    await settle();
    expect(loop().playing).toBe(false);
    expect(start().plays).toBe(0);
  });

  it("does not start a cue stopped while its file was still loading", async () => {
    const { player, start } = setUp();
    player.play("start");
    player.stopAll();
    await settle();
    expect(start().plays).toBe(0);
  });

  it("logs a refused play", async () => {
    const { player, stop } = setUp();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    player.play("start");
    stop().play.mockRejectedValueOnce(new Error("NotAllowedError"));
    player.play("stop");
    await settle();
    expect(error).toHaveBeenCalledWith("Failed to play UI sound:", expect.any(Error));
    error.mockRestore();
  });
});
