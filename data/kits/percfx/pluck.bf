[General]
Version=Boomforge v1.0
Comment=Pluck: saw on G3 and triangle on G4, low-pass closing
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 1500,40 442000,30 442000,0 
[Tone]
On=0
Level=128
F1=200
F2=120
Droop=0
Phase=0
Envelope=0,100 3500,20 8750,0 
[Noise]
On=0
Level=128
Slope=0
Envelope=0,100 1000,10 3000,0 
[Overtones]
On=1
Level=140
F1=G3
Wave1=3
Track1=0
F2=G4
Wave2=2
Track2=0
Filter=1
Method=0
Param=30
Envelope1=0,100 1000,60 8000,20 16000,0 
Envelope2=0,100 1000,60 8000,20 16000,0 
[NoiseBand]
On=0
Level=128
F=630
dF=50
Envelope=0,100 1500,20 3750,0 
[NoiseBand2]
On=0
Level=128
F=3150
dF=50
Envelope=0,100 1000,20 2500,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
