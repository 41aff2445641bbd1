// A short knock made by the page itself with Web Audio, a little lower for a
// capture: no sound file to fetch.

let audio = null;

export function moveSound(capture) {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return;
  try {
    audio = audio || new Context();
    const now = audio.currentTime;
    const tone = audio.createOscillator();
    const level = audio.createGain();
    tone.type = "triangle";
    tone.frequency.setValueAtTime(capture ? 330 : 520, now);
    tone.frequency.exponentialRampToValueAtTime(capture ? 160 : 260, now + 0.09);
    level.gain.setValueAtTime(0.0001, now);
    level.gain.exponentialRampToValueAtTime(0.25, now + 0.005);
    level.gain.exponentialRampToValueAtTime(0.0001, now + 0.12);
    tone.connect(level).connect(audio.destination);
    tone.start(now);
    tone.stop(now + 0.13);
  } catch (error) {
    // No sound is no fault.
  }
}
